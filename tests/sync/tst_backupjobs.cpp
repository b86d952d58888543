// The backup jobs against the test project server over real TLS: the local backup, a whole and
// sound copy of the database in the downloads folder, and the backup send, which streams that copy
// and the log file from disk to the server; a missing backup fails with its message, a missing log
// does not.
#include "DownloadFixture.h"
#include "JobRunner.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QtTest>

using downloads::Fixture;
using downloads::LogCapture;

namespace {

// The digest is lower-case hex, so the server's body_sha256 must be written the same way to
// compare equal. A file that cannot be opened or read to its end gives an empty array, which
// matches no real digest.
QByteArray sha256(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

// Whether the server received the file's bytes: whole, or by their digest when the body was large.
bool received(const QJsonObject& request, const QString& path)
{
    if (request.contains("body_sha256"))
        return request.value("body_sha256").toString().toLatin1() == sha256(path);
    QFile file(path);
    // The open comes first, so a missing file counts as not received even if the request body was
    // empty.
    return file.open(QIODevice::ReadOnly) && testutils::TestServer::bodyOf(request) == file.readAll();
}

// Joins two answers into one text, such as "ok, 1 nodes"; a query that fails leaves its part out.
// SQLite creates a missing file on opening, so a wrong path could still answer "ok": the node
// count is what shows that the copy holds the tables.
QString integrityOf(const QString& path)
{
    QString result;
    {
        // The inner block destroys the query and the handle before removeDatabase(), since Qt
        // warns about a connection removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "backup-check");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec("PRAGMA integrity_check") && q.next())
                result = q.value(0).toString();
            if (q.exec("select count(*) from nodes") && q.next())
                result += QString(", %1 nodes").arg(q.value(0).toInt());
        }
    }
    QSqlDatabase::removeDatabase("backup-check");
    return result;
}

} // namespace

// One fixture and its server serve the whole run, while init() renews the database and the
// downloads folder before each test and each data row. The rows depend on it: "no backup in this
// run" follows rows that made a backup.
class TstBackupJobs : public QObject
{
    Q_OBJECT

    Fixture f;

    QString logFile() const { return f.downloads() + "/Corvan.log"; }

    // Returns a bool so that the calling test stops through its own QVERIFY; one inside a helper
    // would only leave the helper.
    bool backup()
    {
        const jobs::Run run = jobs::run(*f.services, jobs::backup(), f.services->bakCount());
        return run.finished && run.texts == QStringList{"Backup nodi/tratte"} && f.services->getSyncCanGo();
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init()
    {
        QVERIFY(f.freshDatabase());
        // Without this, the log written for one row would still be there for "backup without a
        // log".
        QDir(f.downloads()).removeRecursively();
        QVERIFY(QDir().mkpath(f.downloads()));
    }

    void localBackup()
    {
        QVERIFY(f.exec(
            "insert into nodes(code,node_type,geom,xmin,ymin,xmax,ymax) values('ab_N9',1,'g',1,1,1,1)"));
        QVERIFY(f.model->getLastBackupDbFile().isEmpty());
        QVERIFY(backup());
        const QString copy = f.model->getLastBackupDbFile();
        QCOMPARE(QFileInfo(copy).absolutePath(), QFileInfo(f.downloads()).absoluteFilePath());
        QVERIFY2(
            QRegularExpression("^Backup_Corvan_\\d{14}\\.db$").match(QFileInfo(copy).fileName()).hasMatch(),
            qPrintable(copy));
        QCOMPARE(integrityOf(copy), QString("ok, 1 nodes"));
        // The database goes on working after the copy.
        QVERIFY(f.exec(
            "insert into nodes(code,node_type,geom,xmin,ymin,xmax,ymax) values('ab_N8',1,'g',1,1,1,1)"));
    }

    // The situation is a list of words that backupSend() turns into setup steps. An empty logged
    // text means that the log is not checked.
    void backupSend_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("logged");
        const QStringList allSteps{"Contatto il server", "Invio file 1", "Invio file 2"};
        // A failure on the database copy ends the sending: the log is not sent, although these
        // rows have written one.
        const QStringList databaseFails{"Contatto il server", "Invio file 1", "Errore"};
        QTest::newRow("backup and log") << "backup,log" << allSteps << QStringList{"1", "2"} << QString();
        QTest::newRow("backup without a log") << "backup" << allSteps << QStringList{"1"} << QString();
        QTest::newRow("no backup in this run")
            << "log" << databaseFails << QStringList{}
            << "DizServices::bakSendRun no backup made since the program started: nothing to send";
        QTest::newRow("backup removed since it was made")
            << "backup,removed,log" << databaseFails << QStringList{}
            << "DizServices::bakSendRun the backup cannot be read:";
        // The request does reach the server, so type 1 is listed as sent; the status 500 in the
        // reply is what makes the step fail.
        QTest::newRow("backup refused by the server")
            << "backup,refused,log" << databaseFails << QStringList{"1"} << QString();
        // With the "ver" request refused, all three steps report an error and no doBackup request
        // goes out.
        QTest::newRow("server not found")
            << "backup,noserver,log" << QStringList{"Errore", "Errore", "Errore"} << QStringList{}
            << QString();
    }
    void backupSend()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, sent);
        QFETCH(QString, logged);
        const QStringList given = situation.split(',');
        if (given.contains("backup"))
            QVERIFY(backup());
        if (given.contains("removed"))
            QVERIFY(QFile::remove(f.model->getLastBackupDbFile()));
        if (given.contains("log")) {
            // Larger than what the server keeps whole: the digest tells that every byte arrived.
            QFile log(logFile());
            // The 40000 lines come to about 1.8 MB. The file closes at the end of this block, so
            // all of it is on disk before the job reads it.
            QVERIFY(log.open(QIODevice::WriteOnly));
            for (int i = 0; i < 40000; ++i)
                log.write(QString("Debug: riga %1 del registro (null:0, null)\n").arg(i).toUtf8());
        }
        if (given.contains("refused"))
            f.server.setReply("doBackup", QJsonObject{{"status", 500}, {"body", "errore"}});
        if (given.contains("noserver"))
            f.server.setReply("ver", QJsonObject{{"status", 500}, {"body", "errore"}});

        LogCapture log;
        const int count = f.services->bakSendCount();
        QCOMPARE(count, 3);
        const jobs::Run run = jobs::run(*f.services, jobs::backupSend(), count);
        QVERIFY(run.finished);
        QCOMPARE(run.texts, texts);
        QCOMPARE(f.services->getSyncCanGo(), texts.last() != "Errore");
        if (!logged.isEmpty())
            QVERIFY2(log.all().contains(logged), qPrintable(log.all()));

        const QJsonArray requests = f.server.requests("doBackup");
        QStringList types;
        for (const QJsonValue r : requests) {
            const QJsonObject request = r.toObject();
            // Takes everything after "type=", so "prefix=ab&type=2" gives "2". An extra parameter
            // behind it would become part of the type and fail the last comparison.
            const QString type = request.value("query").toString().section("type=", 1);
            QCOMPARE(request.value("query").toString(), "prefix=ab&type=" + type);
            QCOMPARE(request.value("headers").toObject().value("content-type").toString(),
                     QString("application/octet-stream"));
            QVERIFY(received(request, type == "1" ? f.model->getLastBackupDbFile() : logFile()));
            types << type;
        }
        // Compares order and number too, so a file sent twice or a log sent before the database
        // fails here.
        QCOMPARE(types, sent);
    }
};

QTEST_GUILESS_MAIN(TstBackupJobs)
#include "tst_backupjobs.moc"
