// The real program, started offscreen with a home folder of its own: its first log line, the database it
// prepares, its root window and its clean exit when the session asks it to stop.

#include "TestUtils.h"
#include "VivIvodo.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

// The tables, indexes and views of a database file, as text.
QStringList schemaOf(const QString& path)
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "SCHEMA_READER");
        db.setDatabaseName(path);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery q(db);
            q.exec("select type, name, tbl_name, sql from sqlite_master where name not like 'sqlite_%' "
                   "order by type, name");
            while (q.next())
                out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                   q.value(3).toString()}
                           .join('|');
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("SCHEMA_READER");
    return out;
}

QVariant scalar(const QString& path, const QString& sql)
{
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "VALUE_READER");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                value = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("VALUE_READER");
    return value;
}

} // namespace

class TstStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir own;
    QString referenceDb; // made by the data store in this process: the full schema, a seed and a project

private slots:
    void initTestCase();
    void startAndQuit_data();
    void startAndQuit();
};

void TstStartup::initTestCase()
{
    QVERIFY(QFile::exists(VINDO_EXECUTABLE));
    QVERIFY(own.isValid());
    testutils::useTemporaryHome(own.path());
    QCoreApplication::setOrganizationName("morak");
    QCoreApplication::setApplicationName("vindo");
    VivIvodo model("VINDO");
    QVERIFY(model.openDb());
    QVERIFY(model.createDbStructure());
    QVERIFY(model.setSeed("AB12"));
    QVERIFY(model.setMetadata("mapsOffline", "Y"));
    QSqlQuery q(QSqlDatabase::database("TESSA"));
    QVERIFY(q.exec("insert into net_reference (pkid,code,descr,dt_load,workmode,status,has_updates,editmode) "
                   "values (12,'PRJ12','Via Po','2020-01-01 00:00:00',4,0,0,1)"));
    referenceDb = model.getDbFilePath();
    model.closeDb();
}

void TstStartup::startAndQuit_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("first start") << "nothing";
    QTest::newRow("a project downloaded") << "project";
    QTest::newRow("no data folder") << "blocked";
}

void TstStartup::startAndQuit()
{
    QFETCH(QString, before);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString dataHome = home.path() + "/.local/share";
    const QString folder = dataHome + "/morak/vindo";
    const QString db = folder + "/main.db";
    QVERIFY(QDir().mkpath(home.path() + "/.config") && QDir().mkpath(home.path() + "/.cache"));
    QVERIFY(QDir().mkpath(home.path() + "/runtime"));
    QFile::setPermissions(home.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (before == "project") {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(referenceDb, db));
    } else if (before == "blocked") {
        // The organisation folder is a file: the data folder cannot be made.
        QVERIFY(QDir().mkpath(dataHome));
        QFile blocker(dataHome + "/morak");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    env.insert("XDG_DATA_HOME", dataHome);
    env.insert("XDG_CACHE_HOME", home.path() + "/.cache");
    env.insert("XDG_RUNTIME_DIR", home.path() + "/runtime");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    env.remove("QT_LOGGING_RULES");
    env.remove("QT_QUICK_CONTROLS_CONF");
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.setReadChannel(QProcess::StandardError);
    program.start(VINDO_EXECUTABLE, QStringList());
    QVERIFY(program.waitForStarted(30000));

    // The server query of the start-up is the last step before the event loop: either the window's
    // (no seed yet) or the home screen's own load of the project. Only then is the session's stop
    // request sent. The project server of this build is unreachable, so the query fails at once.
    QByteArray err;
    QDeadlineTimer deadline(180000);
    while (!err.contains("APIServer is") && program.state() == QProcess::Running && !deadline.hasExpired()) {
        program.waitForReadyRead(1000);
        err += program.readAllStandardError();
    }
    QVERIFY2(program.state() == QProcess::Running, err.constData());
    program.terminate();
    QVERIFY(program.waitForFinished(180000));
    err += program.readAllStandardError();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, err.constData());

    const QList<QByteArray> lines = err.split('\n');
    QCOMPARE(lines.first(), QByteArray("Info: Startup ((null):0, (null))"));
    // Neither the root window nor the home screen reported a QML error.
    for (const QByteArray& line : lines)
        QVERIFY2(!line.contains("qrc:/"), line.constData());

    if (before == "blocked") {
        QVERIFY(err.contains("Could not obtain writable location.") ||
                err.contains("Error: db connection failed"));
        QVERIFY(!QFile::exists(db));
        return;
    }
    QVERIFY(QFile::exists(db));
    QCOMPARE(schemaOf(db), schemaOf(referenceDb));
    const QStringList tables{"nodes",         "node_pipes",  "segments",       "segment_details",
                             "segment_pipes", "node_photos", "segment_photos", "net_reference",
                             "sync_metadata", "first_run",   "parcels",        "owners",
                             "pni",           "pni_area",    "pni_civici",     "pni_planimetria",
                             "pni_head",      "rescue",      "loc_rescue",     "poi",
                             "regioni",       "province",    "groups",         "deco_updates"};
    for (const QString& table : tables)
        QVERIFY2(
            scalar(
                db,
                QString("select count(*) from sqlite_master where type='table' and name='%1' collate nocase")
                    .arg(table))
                    .toInt() == 1,
            qPrintable(table));
    // The file holds the remembered password: only its owner may read it.
    QCOMPARE(QFile::permissions(db) &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    if (before == "project") {
        // Showing the project changed nothing of it.
        QCOMPARE(scalar(db, "select descr from net_reference").toString(), QString("Via Po"));
        QCOMPARE(scalar(db, "select mapsOffline from sync_metadata").toString(), QString("Y"));
        QCOMPARE(scalar(db, "select install_prefix from first_run").toString(), QString("AB12"));
    }
}

QTEST_GUILESS_MAIN(TstStartup)
#include "tst_startup.moc"
