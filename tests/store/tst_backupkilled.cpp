// The local backup in a process of its own, killed with SIGKILL as its file appears and at several
// moments of a measured run, on a database of some tens of megabytes that remembers a password.
// Whenever it stops, every file under a backup's name is a whole copy without the password; the next
// backup removes the unfinished copy, and then no file of the downloads folder holds the password.
#include "DBase.h"
#include "KilledChild.h"
#include "ModelFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>
#include <cstdio>

namespace {

const QByteArray kPassword = "Segreto-di-Mario-7391";
constexpr int kRows = 15000; // of 4,000 bytes each

// The child: one backup of the database in the home folder given.
int backupChild(const QString& home)
{
    testutils::useHomeAsTheApplication(home);
    DBase store("VINDO");
    if (!store.openDb())
        return 3;
    std::printf("backup\n");
    std::fflush(stdout);
    return store.backupDb() ? 0 : 1;
}

bool isBackupName(const QString& name)
{
    static const QRegularExpression pattern("^Backup_Corvan_\\d{14}\\.db$");
    return pattern.match(name).hasMatch();
}

} // namespace

class TstBackupKilled : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;
    qint64 fullRun = 0;
    int killedMidCopy = 0;

    QStringList files() const
    {
        return QDir(f.downloads()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // Every file under a backup's name is a whole copy, without the password.
    void checkBackups()
    {
        for (const QString& name : files()) {
            if (!isBackupName(name))
                continue;
            const QString path = QDir(f.downloads()).filePath(name);
            QFile raw(path);
            QVERIFY(raw.open(QIODevice::ReadOnly));
            QVERIFY2(!raw.readAll().contains(kPassword), qPrintable(name));
            const QString connection = "backup-" + name;
            {
                QSqlDatabase copy = QSqlDatabase::addDatabase("QSQLITE", connection);
                copy.setDatabaseName(path);
                copy.setConnectOptions("QSQLITE_OPEN_READONLY");
                QVERIFY(copy.open());
                QSqlQuery q(copy);
                QVERIFY(q.exec("pragma integrity_check") && q.next());
                QCOMPARE(q.value(0).toString(), QString("ok"));
                QVERIFY(q.exec("select count(*) from bulk") && q.next());
                QCOMPARE(q.value(0).toInt(), kRows);
                QVERIFY(q.exec("select last_user, last_pass from sync_metadata") && q.next());
                QCOMPARE(q.value(0).toString(), QString("mario"));
                QVERIFY(q.value(1).isNull());
            }
            QSqlDatabase::removeDatabase(connection);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.setUp());
        QVERIFY(f.model->setMetadata("last_user", "mario"));
        QVERIFY(f.model->setMetadata("last_pass", QString::fromLatin1(kPassword)));
        QVERIFY(f.exec("create table bulk(v blob)"));
        QVERIFY(f.exec("with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
                       "insert into bulk select randomblob(4000) from n",
                       {kRows}));
        QVERIFY(f.exec("pragma wal_checkpoint(truncate)"));

        // A run to its end measures the backup.
        killedchild::Child child;
        QVERIFY(child.start({"backup", f.home.path()}, "backup"));
        fullRun = child.runToEnd();
        QVERIFY(fullRun > 0);
        const QStringList made = files();
        QCOMPARE(made.size(), 1);
        QVERIFY2(isBackupName(made.first()), qPrintable(made.first()));
        checkBackups();
        qInfo() << "a whole backup takes" << fullRun << "ms";
    }
    void cleanupTestCase() { f.tearDown(); }

    void killed_data()
    {
        QTest::addColumn<double>("moment"); // a fraction of the measured run; 0: as the copy's file appears
        QTest::newRow("killed as the copy's file appears") << 0.0;
        for (double moment : {0.1, 0.3, 0.5, 0.7, 0.9})
            QTest::newRow(qPrintable(QString("killed at %1 of the run").arg(moment))) << moment;
    }
    void killed()
    {
        QFETCH(double, moment);
        QVERIFY(QDir(f.downloads()).removeRecursively());
        killedchild::Child child;
        QVERIFY(child.start({"backup", f.home.path()}, "backup"));
        const bool killed = moment > 0 ? child.killAt(qint64(fullRun * moment))
                                       : child.killWhen([this] { return !files().isEmpty(); });
        checkBackups();
        if (QTest::currentTestFailed())
            return;
        const QStringList left = files();
        if (killed && !left.filter(QRegularExpression("\\.partial$")).isEmpty())
            ++killedMidCopy;

        // The next backup, made here, removes the unfinished copy; no file holds the password then.
        for (const QString& name : left) {
            if (isBackupName(name))
                QVERIFY(QFile::remove(QDir(f.downloads()).filePath(name))); // no name taken this second
        }
        QVERIFY(f.model->backupDb());
        const QStringList after = files();
        QCOMPARE(after, QStringList{QFileInfo(f.model->getLastBackupDbFile()).fileName()});
        checkBackups();
        QCOMPARE(f.model->getMetadata("last_pass"), QString::fromLatin1(kPassword));
    }

    // At least one of the kills above stopped the backup in the middle of its copy.
    void killsLandedMidCopy()
    {
        QVERIFY2(killedMidCopy > 0, qPrintable(QString("run of %1 ms").arg(fullRun)));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (killedchild::isChild(argc, argv))
        return argc == 4 && qstrcmp(argv[2], "backup") == 0 ? backupChild(QString::fromLocal8Bit(argv[3]))
                                                            : 2;
    TstBackupKilled test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backupkilled.moc"
