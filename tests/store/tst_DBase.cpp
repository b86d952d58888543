// DBase on a real SQLite file: opening, settings, seed, backup and the serialised connection.
#include "DBase.h"
#include "SqlSavepoint.h"
#include "TestLimit.h"
#include "TestUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

// Opens the protected parts the tests need to look at.
class TestDBase : public DBase
{
public:
    TestDBase() : DBase("VINDO") {}
    QSqlDatabase& handle() { return db; }
    DbConnectionGate& gate() { return connectionGate(); }
};

// The two settings tables as the schema creates them, and a scratch table.
const char* fixtureDdl[] = {
    "create table sync_metadata(dt_sync text, initial_view text, last_user text, last_pass text, "
    "remebers_pass text, photo_folder text, dwn_folder text, last_role text, "
    "mapsOffline TEXT NOT NULL DEFAULT 'N', last_fun text)",
    "create table first_run(install_prefix text)",
    "create table scratch(v text)",
};

// "result name(type name,...)" of a meta-method.
QString describe(const QMetaMethod& m)
{
    QStringList params;
    for (int i = 0; i < m.parameterCount(); ++i)
        params << QString::fromLatin1(m.parameterTypes().at(i) + ' ' + m.parameterNames().at(i));
    return QString("%1 %2(%3)")
        .arg(QString::fromLatin1(m.typeName()), QString::fromLatin1(m.name()), params.join(','));
}

QVariant scalar(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

} // namespace

class TestDBaseCase : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;
    std::unique_ptr<TestDBase> store;
    QString dataFolder() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    }
    QString downloads() const { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        testutils::useTemporaryHome(home.path());
        QCoreApplication::setOrganizationName("morak");
        QCoreApplication::setApplicationName("vindo");
        QVERIFY(dataFolder().startsWith(home.path()));
        QVERIFY(downloads().startsWith(home.path()));
    }

    void init()
    {
        QDir(dataFolder()).removeRecursively();
        QDir(downloads()).removeRecursively();
        store.reset(new TestDBase);
        QVERIFY(store->openDb());
        for (const char* ddl : fixtureDdl) {
            QSqlQuery q(store->handle());
            QVERIFY2(q.exec(ddl), qPrintable(q.lastError().text()));
        }
    }

    void cleanup() { store.reset(); }

    // The file and its write-ahead journal files are the owner's only.
    void openCreatesPrivateFile()
    {
        const QString path = dataFolder() + "/main.db";
        QCOMPARE(store->getDbFilePath(), path);
        QVERIFY(store->isDbOpened());
        QCOMPARE(scalar(store->handle(), "PRAGMA journal_mode").toString(), QString("wal"));
        QVERIFY(store->setMetadata("last_user", "mario"));
        for (const QString& file : {path, path + "-wal", path + "-shm"}) {
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
            const QFile::Permissions perms = QFile::permissions(file);
            QVERIFY(perms & QFile::ReadOwner);
            QVERIFY(perms & QFile::WriteOwner);
            QVERIFY(!(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
        }
    }

    void openFailureLeavesDbClosed()
    {
        store.reset();
        QDir(dataFolder()).removeRecursively();
        // A folder where the file should be: the open fails, nothing else does.
        QVERIFY(QDir().mkpath(dataFolder() + "/main.db"));
        store.reset(new TestDBase);
        QVERIFY(!store->openDb());
        QVERIFY(!store->isDbOpened());
        QCOMPARE(store->getMetadata("last_user"), QString());
        QVERIFY(!store->setMetadata("last_user", "x"));
        QCOMPARE(store->getSeed(), QString());
    }

    void settingsRow()
    {
        QCOMPARE(store->getMetadata("last_user"), QString());
        QVERIFY(!store->existsMetadataRecord());

        // The first write creates the row with the column defaults.
        QVERIFY(store->setMetadata("last_user", "mario"));
        QVERIFY(store->existsMetadataRecord());
        QCOMPARE(store->getMetadata("last_user"), QString("mario"));
        QCOMPARE(store->getMetadata("mapsOffline"), QString("N"));
        QVERIFY(scalar(store->handle(), "select dt_sync from sync_metadata").isNull());

        // Later writes update the one row.
        QVERIFY(store->setMetadata("dt_sync", "2024-01-02 03:04:05"));
        QVERIFY(store->setMetadata("last_user", "luigi"));
        QCOMPARE(scalar(store->handle(), "select count(*) from sync_metadata").toInt(), 1);
        QCOMPARE(store->getMetadata("last_user"), QString("luigi"));
        QCOMPARE(store->getMetadata("dt_sync"), QString("2024-01-02 03:04:05"));

        // An empty value is stored as NULL; the NOT NULL column refuses it and keeps its value.
        QVERIFY(store->setMetadata("last_user", ""));
        QVERIFY(scalar(store->handle(), "select last_user from sync_metadata").isNull());
        QCOMPARE(store->getMetadata("last_user"), QString());
        QVERIFY(store->setMetadata("mapsOffline", "Y"));
        QVERIFY(!store->setMetadata("mapsOffline", ""));
        QCOMPARE(store->getMetadata("mapsOffline"), QString("Y"));
    }

    void settingNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("not a column") << "no_such_column";
        QTest::newRow("injection") << "last_user=1 --";
        QTest::newRow("two columns") << "last_user,last_pass";
        QTest::newRow("other table") << "install_prefix from first_run;";
        QTest::newRow("empty") << "";
    }

    void settingNames()
    {
        QFETCH(QString, name);
        QVERIFY(store->setMetadata("last_user", "kept"));
        QVERIFY(!store->setMetadata(name, "x"));
        QCOMPARE(store->getMetadata(name), QString());
        QCOMPARE(store->getMetadata("last_user"), QString("kept"));
        QCOMPARE(scalar(store->handle(), "select count(*) from sync_metadata").toInt(), 1);
    }

    void settingNameLetterCase()
    {
        QVERIFY(store->setMetadata("MAPSOFFLINE", "Y"));
        QCOMPARE(store->getMetadata("mapsOffline"), QString("Y"));
    }

    void seed()
    {
        QCOMPARE(store->getSeed(), QString());
        QVERIFY(store->setSeed("AB12"));
        QCOMPARE(store->getSeed(), QString("AB12"));
        QVERIFY(store->setSeed("CD34"));
        QCOMPARE(store->getSeed(), QString("CD34"));
        QCOMPARE(scalar(store->handle(), "select count(*) from first_run").toInt(), 1);

        // With the row gone the last seed read is still answered.
        QSqlQuery q(store->handle());
        QVERIFY(q.exec("delete from first_run"));
        QCOMPARE(store->getSeed(), QString("CD34"));
    }

    void seedReplacedAtomically()
    {
        QSqlQuery q(store->handle());
        QVERIFY(q.exec("drop table first_run"));
        QVERIFY(q.exec("create table first_run(install_prefix text check(length(install_prefix) < 5))"));
        QVERIFY(store->setSeed("OLD"));
        // The insert fails: the delete before it must not have happened either.
        QVERIFY(!store->setSeed("TOO_LONG"));
        QCOMPARE(scalar(store->handle(), "select install_prefix from first_run").toString(), QString("OLD"));
        QCOMPARE(scalar(store->handle(), "select count(*) from first_run").toInt(), 1);
        // The connection is not left inside a transaction.
        QVERIFY(store->transaction());
        QVERIFY(store->rollback());
    }

    void backup()
    {
        QVERIFY(store->setMetadata("last_user", "mario"));
        QVERIFY(store->setMetadata("last_pass", "segreto"));
        QVERIFY(store->setSeed("AB12"));

        const QDateTime before = QDateTime::currentDateTime();
        QVERIFY(store->backupDb());
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY(store->isDbOpened());

        const QString made = store->getLastBackupDbFile();
        QCOMPARE(QFileInfo(made).absolutePath(), QFileInfo(downloads()).absoluteFilePath());
        const QString name = QFileInfo(made).fileName();
        QVERIFY2(QRegularExpression("^Backup_Corvan_\\d{14}\\.db$").match(name).hasMatch(), qPrintable(name));
        const QDateTime stamp = QDateTime::fromString(name.mid(14, 14), "yyyyMMddHHmmss");
        QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);

        const QFile::Permissions perms = QFile::permissions(made);
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));

        // The copy keeps the data but not the password; the live file keeps both.
        {
            QSqlDatabase copy = QSqlDatabase::addDatabase("QSQLITE", "copy");
            copy.setDatabaseName(made);
            QVERIFY(copy.open());
            QCOMPARE(scalar(copy, "select last_user from sync_metadata").toString(), QString("mario"));
            QVERIFY(scalar(copy, "select last_pass from sync_metadata").isNull());
            QCOMPARE(scalar(copy, "select install_prefix from first_run").toString(), QString("AB12"));
            copy.close();
        }
        QSqlDatabase::removeDatabase("copy");
        QFile raw(made);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        QVERIFY(!bytes.contains("segreto"));
        // One file that stands alone: a rollback-journal header (read and write versions 1) and no
        // journal beside it.
        QCOMPARE(bytes.mid(18, 2), QByteArray("\x01\x01", 2));
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            QVERIFY(!QFileInfo::exists(made + suffix));
        QCOMPARE(store->getMetadata("last_pass"), QString("segreto"));
    }

    void secondBackupInSameSecond()
    {
        QVERIFY(store->backupDb());
        const QString first = store->getLastBackupDbFile();
        // Occupy the names of the next seconds, so the next backup finds its name taken.
        const QDateTime now = QDateTime::currentDateTime();
        QStringList taken;
        for (int s = 0; s < 10; ++s) {
            const QString path =
                downloads() + QString("/Backup_Corvan_%1.db").arg(now.addSecs(s).toString("yyyyMMddHHmmss"));
            if (QFileInfo::exists(path))
                continue;
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("occupied");
            taken << path;
        }
        QVERIFY(!store->backupDb());
        QCOMPARE(store->getLastBackupDbFile(), first);
        QVERIFY(store->isDbOpened());
        for (const QString& path : taken) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("occupied"));
        }
        QVERIFY(store->setMetadata("last_user", "after"));
    }

    // The copy cannot be written (the downloads folder is a file): a failure, and the store
    // goes on with its connection open.
    void backupCopyFails()
    {
        QVERIFY(store->setMetadata("last_user", "mario"));
        QFile blocker(downloads());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!store->backupDb());
        QCOMPARE(store->getLastBackupDbFile(), QString());
        QVERIFY(store->isDbOpened());
        QCOMPARE(store->getMetadata("last_user"), QString("mario"));
        QVERIFY(QFile::remove(downloads()));
    }

    void backupRefusedInsideOwnTransaction()
    {
        QVERIFY(store->transaction());
        QVERIFY(!store->backupDb());
        QCOMPARE(store->getLastBackupDbFile(), QString());
        QVERIFY(store->rollback());
    }

    // After lockDb and unlockDb on one thread, another thread takes the store at once.
    void lockUnlock()
    {
        store->lockDb("a");
        store->unlockDb();
        QVERIFY(!store->gate().heldByCurrentThread());
        std::atomic<bool> took{false};
        QThread* other = QThread::create([&] {
            DBase::StoreLocker lock(store.get(), "other");
            took = true;
        });
        other->start();
        QVERIFY(other->wait(testutils::untilTestLimit));
        delete other;
        QVERIFY(took);
    }

    void transactions()
    {
        QVERIFY(store->transaction());
        QVERIFY(!store->transaction()); // no nesting
        QVERIFY(store->setMetadata("last_user", "rolled back"));
        QVERIFY(store->rollback());
        QCOMPARE(store->getMetadata("last_user"), QString());

        QVERIFY(store->transaction());
        QVERIFY(store->setMetadata("last_user", "committed"));
        QVERIFY(store->commit());
        QCOMPARE(store->getMetadata("last_user"), QString("committed"));
        QVERIFY(!store->gate().heldByCurrentThread());
    }

    // The store's write unit: kept by release(), undone on every other way out of its scope; either
    // way the connection is free for the next thread afterwards.
    void storeWriteUnit_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("kept");
        QTest::newRow("released") << "release" << true;
        QTest::newRow("rolled back") << "rollback" << false;
        QTest::newRow("scope left early") << "return" << false;
        QTest::newRow("exception") << "throw" << false;
    }

    void storeWriteUnit()
    {
        QFETCH(QString, end);
        QFETCH(bool, kept);
        const auto write = [&] {
            SqlSavepoint unit(*store);
            if (!unit.isOpen() || !store->gate().heldByCurrentThread())
                return false;
            // A locked store operation and a plain statement, both inside the unit.
            if (!store->setSeed("UNIT") ||
                !QSqlQuery(store->handle()).exec("insert into scratch(v) values('u')"))
                return false;
            if (end == "release")
                return unit.release();
            if (end == "rollback")
                unit.rollback();
            if (end == "throw")
                throw std::runtime_error("write failed");
            return true;
        };
        bool wrote = false;
        try {
            wrote = write();
        } catch (const std::runtime_error&) {
            wrote = true;
        }
        QVERIFY(wrote);
        QVERIFY(!store->gate().heldByCurrentThread());

        int rows = -1;
        QThread* other = QThread::create([&] {
            DBase::StoreLocker lock(store.get(), "other");
            QSqlQuery q(store->handle());
            if (q.exec("select (select count(*) from scratch) + (select count(*) from first_run)") &&
                q.next())
                rows = q.value(0).toInt();
        });
        other->start();
        QVERIFY(other->wait(testutils::untilTestLimit));
        delete other;
        QCOMPARE(rows, kept ? 2 : 0);
        QVERIFY(store->transaction());
        QVERIFY(store->rollback());
    }

    // Inside the thread's own open unit a unit is a savepoint of it, undone alone or kept with the
    // outer one; the connection stays held until the outer unit ends.
    void storeWriteUnitNested()
    {
        const auto insert = [&](const char* v) {
            QSqlQuery q(store->handle());
            q.prepare("insert into scratch(v) values(?)");
            q.addBindValue(v);
            return q.exec();
        };
        {
            SqlSavepoint outer(*store);
            QVERIFY(outer.isOpen());
            QVERIFY(insert("outer"));
            {
                SqlSavepoint inner(*store);
                QVERIFY(inner.isOpen());
                QVERIFY(insert("undone"));
            }
            {
                SqlSavepoint inner(*store);
                QVERIFY(insert("inner"));
                QVERIFY(inner.release());
            }
            QVERIFY(store->gate().heldByCurrentThread());
            QVERIFY(outer.release());
        }
        QVERIFY(!store->gate().heldByCurrentThread());
        QCOMPARE(scalar(store->handle(), "select group_concat(v) from (select v from scratch order by v)")
                     .toString(),
                 QString("inner,outer"));
    }

    // A job thread holds a transaction that ends in rollback while the GUI thread writes a
    // setting: the setting waits for the transaction and survives it.
    void settingSurvivesOtherThreadsRollback()
    {
        QSemaphore inTransaction;
        bool jobOk = false;
        std::atomic<bool> sawGuiWaiting{false};
        QThread* job = QThread::create([&] {
            jobOk = store->transaction();
            {
                QSqlQuery q(store->handle());
                jobOk = jobOk && q.exec("insert into scratch(v) values('job')");
            }
            inTransaction.release();
            // Roll back only once the GUI thread's write is waiting at the connection, so that
            // it would have run inside this transaction if nothing kept it out.
            while (!sawGuiWaiting) {
                if (store->gate().waitingCount() == 1)
                    sawGuiWaiting = true;
                else
                    QThread::msleep(5);
            }
            jobOk = store->rollback() && jobOk;
        });
        job->start();
        inTransaction.acquire();

        // On the GUI thread: blocks until the job's transaction has ended.
        QVERIFY(store->setMetadata("last_user", "gui"));

        QVERIFY(job->wait(testutils::untilTestLimit));
        delete job;
        QVERIFY(sawGuiWaiting);
        QVERIFY(jobOk);
        QCOMPARE(store->getMetadata("last_user"), QString("gui"));
        QCOMPARE(scalar(store->handle(), "select count(*) from scratch").toInt(), 0);
    }

    // Closing the connection ends the caller's open transaction: other threads are not left
    // waiting for a commit that cannot come, and the closing thread can begin a new one.
    void closeInsideOwnTransaction_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("close") << false;
        QTest::newRow("reset") << true;
    }

    void closeInsideOwnTransaction()
    {
        QFETCH(bool, reset);
        QVERIFY(store->transaction());
        QVERIFY(store->setMetadata("last_user", "lost"));
        if (reset) {
            QVERIFY(store->resetDb());
        } else {
            store->closeDb();
            QVERIFY(store->openDb());
        }
        QVERIFY(!store->gate().heldByCurrentThread());

        bool otherOk = false;
        QThread* other = QThread::create(
            [&] { otherOk = store->isDbOpened() && store->transaction() && store->rollback(); });
        other->start();
        QVERIFY(other->wait(testutils::untilTestLimit));
        delete other;
        QVERIFY(otherOk);
        QVERIFY(store->transaction());
        QVERIFY(store->rollback());
        if (!reset)
            QCOMPARE(store->getMetadata("last_user"), QString());
    }

    // Signals and invokables that the screens reach through "dizDb", in the order of the meta
    // data, with their argument names.
    void qmlSurface()
    {
        const QStringList expected{
            "void loginCompleted(bool isOk,QString errorMessage)",
            "void groupsReady(bool isOk,QString errorMessage)",
            "void usersReady(bool isOk,QString errorMessage)",
            "void userSaved(bool isOk,QString errorMessage)",
            "void updateReady(bool isOk,QString errorMessage)",
            "void downloadRunning(qlonglong ist,qlonglong max)",
            "bool openDb()",
            "void closeDb()",
            "bool isDbOpened()",
            "bool resetDb()",
            "QString getSeed()",
            "QString getLastBackupDbFile()",
            "bool switchToTest()",
            "bool switchToProd()",
            "bool setMetadata(QString fieldName,QString fieldValue)",
            "QString getMetadata(QString fieldName)",
            "bool canBeCode(QString fieldValue)",
            "bool doLogin(QString userName,QString userPass,QString reqRole)",
            "QString getLastUserRole()",
            "bool askUsers(QString userid)",
            "bool askGroups(QString groupid)",
            "bool saveUser(QString userid,QString pass,QString role,QString groups,int is_enabled)",
            "bool saveGroup(QString groupid,QString descr,int is_enabled)",
            "bool downloadUpdate()",
            "QString getLastReleasePath()",
            "QVariantList decoGet(QString tableName)",
            "bool getIsObsolete()",
            "bool getTestMode()",
            "QVariantList getServerVarList()",
        };
        const QMetaObject& meta = DBase::staticMetaObject;
        QStringList actual;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            actual << describe(meta.method(i));
        QCOMPARE(actual, expected);
        QCOMPARE(meta.propertyCount(), meta.propertyOffset());
    }
};

QTEST_GUILESS_MAIN(TestDBaseCase)
#include "tst_DBase.moc"
