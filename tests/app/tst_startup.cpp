// The real program, started offscreen with a home folder of its own: its first log line, the database it
// prepares, its root window and its clean exit when the session asks it to stop; one process per data
// folder, whatever a lock file that no running process holds says.

#include "TestUtils.h"
#include "VivIvodo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QtTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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

// The program's environment on a home folder of its own, with the folders the session provides.
QProcessEnvironment programEnvironment(const QString& home)
{
    QDir().mkpath(home + "/.config");
    QDir().mkpath(home + "/.cache");
    QDir().mkpath(home + "/runtime");
    QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    env.remove("QT_LOGGING_RULES");
    env.remove("QT_QUICK_CONTROLS_CONF");
    return env;
}

// How the program is started: as this test's user, or, where this test runs as root, as an ordinary
// user (a user namespace maps one onto root's files and drops every right over other users' files).
enum class As
{
    ThisUser,
    OrdinaryUser,
};

const QStringList& asOrdinaryUser()
{
    static const QStringList prefix{"unshare", "--user", "--map-user=1000", "--map-group=1000"};
    return prefix;
}

// Whether an ordinary user can be had: no need when this test is not root, else a user namespace.
bool ordinaryUserAvailable()
{
    if (::geteuid() != 0)
        return true;
    QProcess probe;
    probe.start(asOrdinaryUser().first(), asOrdinaryUser().mid(1) << "true");
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

void start(QProcess& program, const QString& home, As as = As::ThisUser,
           const QProcessEnvironment& extra = QProcessEnvironment())
{
    QProcessEnvironment env = programEnvironment(home);
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.setReadChannel(QProcess::StandardError);
    // unshare runs the program in its own process, whose id the program then logs as its own.
    if (as == As::OrdinaryUser && ::geteuid() == 0)
        program.start(asOrdinaryUser().first(), asOrdinaryUser().mid(1) << VINDO_EXECUTABLE);
    else
        program.start(VINDO_EXECUTABLE, QStringList());
}

// Waits until the program has made the server query of its start-up, the last step before the event
// loop: either the window's (no seed yet) or the home screen's own load of the project. The project
// server of this build is unreachable, so the query fails at once. What it logged is added to err.
bool waitUntilStarted(QProcess& program, QByteArray& err)
{
    QDeadlineTimer deadline(180000);
    while (!err.contains("APIServer is") && program.state() == QProcess::Running && !deadline.hasExpired()) {
        program.waitForReadyRead(1000);
        err += program.readAllStandardError();
    }
    return err.contains("APIServer is") && program.state() == QProcess::Running;
}

// Asks a running program to stop, as the session does: true when it ended cleanly. What it logged is
// added to err.
bool stopCleanly(QProcess& program, QByteArray& err)
{
    program.terminate();
    const bool ended = program.waitForFinished(180000);
    err += program.readAllStandardError();
    return ended && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

// Each file of the folder with its size, time of change and contents.
QStringList folderState(const QString& folder)
{
    QStringList out;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QFileInfo info(it.next());
        QFile f(info.filePath());
        QByteArray digest;
        if (f.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
        out << QString("%1 %2 %3 %4")
                   .arg(info.filePath())
                   .arg(info.size())
                   .arg(info.lastModified().toMSecsSinceEpoch())
                   .arg(QString::fromLatin1(digest));
    }
    out.sort();
    return out;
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
    void oneProcessPerDataFolder_data();
    void oneProcessPerDataFolder();
    void lockFileNobodyHolds_data();
    void lockFileNobodyHolds();
    void lockFileAsFound_data();
    void lockFileAsFound();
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
    // As a user starts it without a display: the screens are drawn in software.
    QTest::newRow("offscreen, no renderer chosen") << "no renderer";
}

void TstStartup::startAndQuit()
{
    QFETCH(QString, before);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString dataHome = home.path() + "/.local/share";
    const QString folder = dataHome + "/morak/vindo";
    const QString db = folder + "/main.db";
    if (before == "project") {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(referenceDb, db));
    } else if (before == "blocked") {
        // The organisation folder is a file: the data folder cannot be made.
        QVERIFY(QDir().mkpath(dataHome));
        QFile blocker(dataHome + "/morak");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    QProcess program;
    QProcessEnvironment extra;
    if (before == "no renderer")
        extra.insert("QT_QUICK_BACKEND", QString());
    start(program, home.path(), As::ThisUser, extra);
    QVERIFY(program.waitForStarted(30000));

    // Only once the start-up is done is the session's stop request sent.
    QByteArray err;
    QVERIFY2(waitUntilStarted(program, err), err.constData());
    QVERIFY2(stopCleanly(program, err), err.constData());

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

void TstStartup::oneProcessPerDataFolder_data()
{
    QTest::addColumn<bool>("firstKilled");
    QTest::newRow("a second start while one runs") << false;
    QTest::newRow("a start after a killed run") << true;
}

void TstStartup::oneProcessPerDataFolder()
{
    QFETCH(bool, firstKilled);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString folder = home.path() + "/.local/share/morak/vindo";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(referenceDb, folder + "/main.db"));

    QProcess first;
    start(first, home.path());
    QVERIFY(first.waitForStarted(30000));
    QByteArray firstErr;
    QVERIFY2(waitUntilStarted(first, firstErr), firstErr.constData());
    const QString lock = folder + "/vindo.lock";
    QVERIFY(QFile::exists(lock));
    if (firstKilled) {
        // A crash: the lock file stays behind, naming a process that is gone.
        first.kill();
        QVERIFY(first.waitForFinished(30000));
        QVERIFY(QFile::exists(lock));
    }
    const QStringList before = folderState(folder);

    QProcess second;
    start(second, home.path());
    QVERIFY(second.waitForStarted(30000));
    QByteArray err;
    if (firstKilled) {
        // The lock is taken over and the program runs, then ends cleanly and gives the folder up.
        QVERIFY2(waitUntilStarted(second, err), err.constData());
        QVERIFY2(stopCleanly(second, err), err.constData());
        QVERIFY(!err.contains("already running"));
        QVERIFY(!QFile::exists(lock));
        return;
    }

    // The second start says so and ends, having touched nothing in the data folder.
    QVERIFY(second.waitForFinished(180000));
    err += second.readAllStandardError();
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY2(second.exitCode() == 1, err.constData());
    const QByteArray said = QString("Critical: The application is already running on the data folder %1 "
                                    "(process %2)")
                                .arg(folder)
                                .arg(first.processId())
                                .toUtf8();
    QVERIFY2(err.contains(said), err.constData());
    QVERIFY(!err.contains("APIServer is"));
    QCOMPARE(folderState(folder), before);

    // The first one runs on, unaware.
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY2(stopCleanly(first, firstErr), firstErr.constData());
}

void TstStartup::lockFileNobodyHolds_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QByteArray noise(512, Qt::Uninitialized);
    QRandomGenerator bytes(20200623);
    for (char& c : noise)
        c = char(bytes.bounded(256));
    QTest::newRow("random bytes") << noise;
    QTest::newRow("written on another host") << QByteArray("4242\nvindo\nanother-host.invalid\n");
    // What a sandboxed start finds, where the program always has the same process id: a process of
    // this host, alive, of the name written.
    QTest::newRow("naming a live process of this host")
        << QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
               QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
               QSysInfo::machineHostName().toUtf8() + '\n';
}

void TstStartup::lockFileNobodyHolds()
{
    QFETCH(QByteArray, content);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString folder = home.path() + "/.local/share/morak/vindo";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(referenceDb, folder + "/main.db"));
    const QString lock = folder + "/vindo.lock";
    {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
    }
    QVERIFY(QFile::setPermissions(lock, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::ReadOther));

    QProcess program;
    start(program, home.path());
    QVERIFY(program.waitForStarted(30000));
    QByteArray err;
    QVERIFY2(waitUntilStarted(program, err), err.constData());
    QVERIFY(!err.contains("already running"));
    // The lock is the program's now, and only its owner may open it.
    QCOMPARE(QFile::permissions(lock) &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    QVERIFY2(stopCleanly(program, err), err.constData());
}

void TstStartup::lockFileAsFound_data()
{
    QTest::addColumn<QString>("found"); // what is under the lock's name before the start
    QTest::addColumn<bool>("runs");
    QTest::newRow("a link to a file of the user's") << "link to a file" << true;
    QTest::newRow("a link to nowhere") << "link to nowhere" << true;
    QTest::newRow("a file that may only be read") << "read-only" << true;
    QTest::newRow("another user's file, readable") << "another user's, readable" << true;
    QTest::newRow("another user's file, unreadable") << "another user's, unreadable" << false;
    QTest::newRow("an empty folder") << "empty folder" << true;
    QTest::newRow("a folder with a file in it") << "folder with a file" << false;
    QTest::newRow("a file system that serves no locks") << "no locks" << true;
}

// Whatever is under the lock's name, the start neither changes anything outside the data folder nor
// lets two programs run on one database: it takes the lock, replaces what cannot serve as one, or
// says why it cannot start. Only where no lock is served at all does it go on, with a warning.
void TstStartup::lockFileAsFound()
{
    QFETCH(QString, found);
    QFETCH(bool, runs);
    if (!ordinaryUserAvailable())
        QSKIP("no ordinary user to start the program as");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString folder = home.path() + "/.local/share/morak/vindo";
    const QString elsewhere = home.path() + "/Documenti";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QFile::copy(referenceDb, folder + "/main.db"));
    const QString lock = folder + "/vindo.lock";
    const QString userFile = elsewhere + "/relazione.txt";
    {
        QFile file(userFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("relazione del rilievo\n") > 0);
    }
    const auto writeLock = [&lock](const QByteArray& content) {
        QFile file(lock);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    QProcessEnvironment extra;
    if (found == "link to a file") {
        QVERIFY(QFile::link(userFile, lock));
    } else if (found == "link to nowhere") {
        QVERIFY(QFile::link(elsewhere + "/nuovo.txt", lock));
    } else if (found == "read-only") {
        QVERIFY(writeLock("4242\n"));
        QVERIFY(::chmod(QFile::encodeName(lock).constData(), 0444) == 0);
    } else if (found.startsWith("another user's")) {
        if (::geteuid() != 0)
            QSKIP("another user's file needs root to be made");
        QVERIFY(writeLock("4242\n"));
        QVERIFY(::chown(QFile::encodeName(lock).constData(), 65534, 65534) == 0);
        QVERIFY(::chmod(QFile::encodeName(lock).constData(), found.endsWith("unreadable") ? 0600 : 0644) ==
                0);
    } else if (found == "empty folder") {
        QVERIFY(QDir().mkpath(lock));
    } else if (found == "folder with a file") {
        QVERIFY(QDir().mkpath(lock));
        QVERIFY(QFile::copy(userFile, lock + "/appunti.txt"));
    } else if (found == "no locks") {
        extra.insert("LD_PRELOAD", NOLOCKS_LIBRARY);
        extra.insert("KPX_NO_LOCKS_UNDER", folder);
        // The stand-in comes before the sanitizer's runtime in the list of libraries.
        extra.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    }
    const QStringList outsideBefore = folderState(elsewhere);
    struct stat lockBefore = {};
    const bool lockExisted = ::lstat(QFile::encodeName(lock).constData(), &lockBefore) == 0;

    QProcess first;
    start(first, home.path(), As::OrdinaryUser, extra);
    QVERIFY(first.waitForStarted(30000));
    QByteArray firstErr;
    if (!runs) {
        QVERIFY(first.waitForFinished(180000));
        firstErr += first.readAllStandardError();
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QVERIFY2(first.exitCode() == 1, firstErr.constData());
        QVERIFY2(firstErr.contains(QString("Critical: The lock file %1 cannot be used").arg(lock).toUtf8()),
                 firstErr.constData());
        QVERIFY(!firstErr.contains("APIServer is"));
        struct stat lockAfter = {};
        QVERIFY(::lstat(QFile::encodeName(lock).constData(), &lockAfter) == 0);
        QCOMPARE(lockAfter.st_ino, lockBefore.st_ino);
        QCOMPARE(lockAfter.st_mode, lockBefore.st_mode);
        QCOMPARE(folderState(elsewhere), outsideBefore);
        return;
    }
    QVERIFY2(waitUntilStarted(first, firstErr), firstErr.constData());
    if (found == "no locks") {
        QVERIFY2(firstErr.contains("Warning: Data folder lock: the file system serves no locks"),
                 firstErr.constData());
    } else {
        // The lock is a file now, never what a link pointed at.
        struct stat held = {};
        QVERIFY(::lstat(QFile::encodeName(lock).constData(), &held) == 0);
        QVERIFY(S_ISREG(held.st_mode));
        if (found.startsWith("link") || found == "empty folder")
            QVERIFY2(firstErr.contains("Warning: Data folder lock:"), firstErr.constData());

        QProcess second;
        start(second, home.path(), As::OrdinaryUser, extra);
        QVERIFY(second.waitForStarted(30000));
        QVERIFY(second.waitForFinished(180000));
        const QByteArray err = second.readAllStandardError();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() == 1, err.constData());
        QVERIFY2(err.contains(QString("Critical: The application is already running on the data folder %1")
                                  .arg(folder)
                                  .toUtf8()),
                 err.constData());
        QVERIFY(!err.contains("APIServer is"));
    }
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY2(stopCleanly(first, firstErr), firstErr.constData());

    QCOMPARE(folderState(elsewhere), outsideBefore);
    QVERIFY(!QFile::exists(elsewhere + "/nuovo.txt"));
    QCOMPARE(QFile::permissions(userFile) & QFile::ReadOther, QFile::ReadOther);
    if (found == "another user's, readable") {
        // Another user's file served as the lock and stays theirs.
        struct stat after = {};
        QVERIFY(::lstat(QFile::encodeName(lock).constData(), &after) == 0);
        QCOMPARE(after.st_uid, uid_t(65534));
        QCOMPARE(after.st_ino, lockBefore.st_ino);
    } else if (found != "no locks") {
        QVERIFY(!QFileInfo::exists(lock) && !QFileInfo(lock).isSymLink());
    }
    Q_UNUSED(lockExisted)
}

QTEST_GUILESS_MAIN(TstStartup)
#include "tst_startup.moc"
