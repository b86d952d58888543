// The load workers' own database connections.
#include "TestLimit.h"
#include "TestUtils.h"
#include "WorkDbContext.h"

#include <QFile>
#include <QMutex>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {

// Each test opens worker connections on small SQLite files in a temporary folder and checks their
// names, their lifetime and what they log. A message handler installed for the whole run copies
// every log line into a shared list, which tests drain to see only the lines of the step they are
// checking. The list is guarded by a mutex because worker threads log too.
QMutex logMutex;
QStringList logLines;
QtMessageHandler previousHandler = nullptr;

// The lock ends with the inner block, so it isn't held while the previous handler writes its
// output.
void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    {
        QMutexLocker locker(&logMutex);
        logLines << text;
    }
    if (previousHandler)
        previousHandler(type, context, text);
}

// Copying and clearing happen under one lock, so no line logged in between is lost. Calling it and
// dropping the result discards earlier lines.
QStringList takeLog()
{
    QMutexLocker locker(&logMutex);
    QStringList lines = logLines;
    logLines.clear();
    return lines;
}

// A database file whose table t holds the one value v.
bool makeDb(const QString& path, int v)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
        db.setDatabaseName(path);
        ok = db.open() && QSqlQuery(db).exec("create table t(v integer)") &&
             QSqlQuery(db).exec(QString("insert into t values(%1)").arg(v));
        db.close();
    }
    QSqlDatabase::removeDatabase("setup");
    return ok;
}

// Gives -1 when the query fails or there is no row. The pointer is dereferenced unchecked, so
// callers test it for null first.
int valueOf(QSqlDatabase* db)
{
    QSqlQuery q(*db);
    return q.exec("select v from t") && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestWorkDbContext : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString dbPath;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        dbPath = dir.filePath("main.db");
        QVERIFY(makeDb(dbPath, 42));
        previousHandler = qInstallMessageHandler(captureLog);
    }

    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    void oneConnectionPerWorkerThread()
    {
        // Each context is made on its worker's thread and reads there.
        QStringList names;
        QVector<int> values;
        QMutex m;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int worker = 0; worker < 3; ++worker) {
            threads.emplace_back(QThread::create([&, worker] {
                // Qt lets a connection be used only from the thread that created it, so the
                // context is built inside the worker and not before it starts.
                WorkDbContext context(worker);
                context.dbFilePath = dbPath;
                // The second call shows that opening an already open context also succeeds.
                const bool opened = context.open() && context.open();
                QSqlQuery q(context.db);
                const int v = opened && q.exec("select v from t") && q.next() ? q.value(0).toInt() : -1;
                QMutexLocker locker(&m);
                names << context.db.connectionName();
                values << v;
            }));
            threads.back()->start();
        }
        // The lambdas hold references to the local lists and mutex, so the threads must finish
        // before those are read or go out of scope.
        for (auto& t : threads)
            QVERIFY(t->wait(testutils::untilTestLimit));
        // Workers finish in any order.
        names.sort();
        QCOMPARE(names, (QStringList{"WORK_0", "WORK_1", "WORK_2"}));
        QCOMPARE(values, (QVector<int>{42, 42, 42}));
        const QStringList log = takeLog();
        for (int worker = 0; worker < 3; ++worker)
            QVERIFY(log.contains(QString("WorkDbContext %1").arg(worker)));
    }

    void openWithoutPathNeverOpensAndLogsNothing()
    {
        WorkDbContext context(5);
        // Drops the line logged by the constructor, so that the check below sees only what open()
        // writes.
        takeLog();
        QVERIFY(!context.open());
        QVERIFY(!context.db.isOpen());
        QVERIFY(takeLog().isEmpty());
    }

    void failedOpenIsLoggedAndRetried()
    {
        WorkDbContext context(1);
        // SQLite creates a missing file but not missing folders, so this open fails.
        context.dbFilePath = dir.filePath("missing/folder/main.db");
        takeLog();
        QVERIFY(!context.open());
        QCOMPARE(
            takeLog(),
            QStringList{
                QString("Error: connection with database fail: %1 on worker 1").arg(context.dbFilePath)});
        context.dbFilePath = dbPath;
        QVERIFY(context.open());
    }

    void reopeningTheMapRegistersTheSameNames()
    {
        for (int round = 0; round < 2; ++round) {
            auto context = std::make_unique<WorkDbContext>(0);
            context->dbFilePath = dbPath;
            QVERIFY(context->open());
            context.reset();
            // A default name stays registered after its context is gone, but closed. The second
            // round must then be able to register and open it again.
            QVERIFY(QSqlDatabase::contains("WORK_0"));
            // Passing false looks the connection up without opening it, which would otherwise
            // spoil the check.
            QVERIFY(!QSqlDatabase::database("WORK_0", false).isOpen());
        }
    }

    void ownNameRemovedWithTheContext()
    {
        {
            WorkDbContext context(1, "WORK_7_1");
            context.dbFilePath = dbPath;
            QVERIFY(context.open());
            QVERIFY(QSqlDatabase::contains("WORK_7_1"));
        }
        QVERIFY(!QSqlDatabase::contains("WORK_7_1"));
    }

    // A pause closes the open worker connections and keeps them closed while the file is replaced; the
    // next lease opens such a connection again, on the new file. One never opened stays closed.
    void pauseThenLeaseOnTheNewFile()
    {
        const QString path = dir.filePath("replaced.db");
        QVERIFY(makeDb(path, 1));
        WorkDbContext used(3, "WORK_PAUSE_3");
        used.dbFilePath = path;
        QVERIFY(used.open());
        WorkDbContext idle(4, "WORK_PAUSE_4");
        idle.dbFilePath = path;
        {
            // The pause lasts until the end of this block; the file is swapped inside it and
            // leases are taken only afterwards.
            WorkDbContext::Pause pause;
            QVERIFY(!used.db.isOpen());
            QVERIFY(QFile::remove(path));
            QVERIFY(makeDb(path, 2));
        }
        {
            // Taking the lease is what reopens the connection, and the value 2 proves that it
            // reads the new file and not the removed one, which held 1.
            const WorkDbContext::Lease lease(&used);
            QVERIFY(lease.db());
            QCOMPARE(valueOf(lease.db()), 2);
        }
        // The lease still names its context, but its database is null because a lease doesn't do
        // the first open.
        const WorkDbContext::Lease notOpened(&idle);
        QVERIFY(notOpened.context() == &idle);
        QVERIFY(!notOpened.db());
        const WorkDbContext::Lease none(nullptr);
        QVERIFY(!none.context() && !none.db());
    }
};

QTEST_GUILESS_MAIN(TestWorkDbContext)
#include "tst_WorkDbContext.moc"
