// The real program, started offscreen with a home folder of its own: its first log line, the database it
// prepares, its root window and its clean exit when the session asks it to stop; one process per data
// folder, whatever happens to the lock file while one runs, whatever is found under its name, whoever
// else may open the data folder and whatever file system holds it. The starts on file systems mounted
// through FUSE (a stick, a Windows disk) are a test of their own, run with "fuse" as the first argument:
// where nothing can be mounted so, the whole of it is skipped.

#include "FuseMounts.h"
#include "SecondRun.h"
#include "TestLimit.h"
#include "TestUtils.h"
#include "VivIvodo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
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
    return probe.waitForFinished(testutils::untilTestLimit) && probe.exitStatus() == QProcess::NormalExit &&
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
    while (!err.contains("APIServer is") && program.state() == QProcess::Running) {
        program.waitForReadyRead(testutils::untilTestLimit);
        err += program.readAllStandardError();
    }
    return err.contains("APIServer is") && program.state() == QProcess::Running;
}

// Asks a running program to stop, as the session does: true when it ended cleanly. What it logged is
// added to err.
bool stopCleanly(QProcess& program, QByteArray& err)
{
    program.terminate();
    const bool ended = program.waitForFinished(testutils::untilTestLimit);
    err += program.readAllStandardError();
    return ended && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

// Each file of the folder with its size, time of change, owner, mode and contents.
QStringList folderState(const QString& folder)
{
    QStringList out;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QFileInfo info(it.next());
        QFile f(info.filePath());
        QByteArray digest;
        if (f.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
        struct stat st = {};
        ::stat(QFile::encodeName(info.filePath()).constData(), &st);
        out << QString("%1 %2 %3 %4 %5 %6")
                   .arg(info.filePath())
                   .arg(info.size())
                   .arg(info.lastModified().toMSecsSinceEpoch())
                   .arg(st.st_uid)
                   .arg(st.st_mode, 0, 8)
                   .arg(QString::fromLatin1(digest));
    }
    out.sort();
    return out;
}

// Waits for a second start on a data folder that another program holds and tells whether it was refused:
// it ended with code 1 after the refusal line, which names the process `holder` when it is known (not 0),
// without opening the database. A second program that runs instead is stopped. What it logged is added
// to err.
bool refused(QProcess& program, const QString& folder, qint64 holder, QByteArray& err)
{
    while (program.state() == QProcess::Running && !err.contains("APIServer is")) {
        program.waitForReadyRead(testutils::untilTestLimit);
        err += program.readAllStandardError();
    }
    if (program.state() == QProcess::Running) {
        stopCleanly(program, err);
        return false;
    }
    err += program.readAllStandardError();
    const QString line = QString("Critical: The application is already running on the data folder %1%2: "
                                 "this start ends without opening the database")
                             .arg(folder, holder > 0 ? QString(" (process %1)").arg(holder) : QString());
    return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 1 &&
           err.contains(line.toUtf8()) && !err.contains("(process 0)") && !err.contains("APIServer is");
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A home folder for the lock's tests: the data folder with a copy of `db`, and a folder elsewhere with a
// file of the user's that nothing the program does to its data folder may change.
struct LockHome
{
    QTemporaryDir home;
    QString folder = home.path() + "/.local/share/morak/vindo";
    QString lock = folder + "/vindo.lock";
    QString elsewhere = home.path() + "/Documenti";
    QString userFile = elsewhere + "/relazione.txt";

    bool prepare(const QString& db)
    {
        QFile file(userFile);
        return home.isValid() && QDir().mkpath(folder) && QFile::copy(db, folder + "/main.db") &&
               QDir().mkpath(elsewhere) && file.open(QIODevice::WriteOnly) &&
               file.write("relazione del rilievo\n") > 0;
    }
};

} // namespace

// The program's reference database, made once by the data store in this process: the full schema, a
// seed and a project.
class StartupFixture : public QObject
{
    Q_OBJECT

protected:
    QTemporaryDir own;
    QString referenceDb;

    void prepareReference();
    // Starts a program on each place, with a second start beside each once the first runs, side by side
    // as the places have nothing in common: every first start runs without a warning of its lock, and
    // every second is refused. Places that cannot be had here are skipped, with the reason.
    void oneProcessIn(const QStringList& places);
};

class TstStartup : public StartupFixture
{
    Q_OBJECT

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
    void oneProcessWhereverTheFolderIs();
    void dataFolderThatCannotBeLocked_data();
    void dataFolderThatCannotBeLocked();
    void dataFolderOnALockedCard();
};

// The starts on file systems mounted through FUSE.
class TstStartupOnFuse : public StartupFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oneProcessOnMountedMedia();
};

void TstStartup::initTestCase()
{
    prepareReference();
}

void TstStartupOnFuse::initTestCase()
{
    // Nothing of this test runs where neither file system can be mounted, nor where the program cannot be
    // started as an ordinary user: the whole test is skipped, with the reason.
    QString why = fusemounts::noneMountable({fusemounts::Kind::ExfatUmask022, fusemounts::Kind::Ntfs});
    if (why.isEmpty() && !ordinaryUserAvailable())
        why = "no ordinary user to start the program as";
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    prepareReference();
}

void StartupFixture::prepareReference()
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
    QVERIFY(program.waitForStarted(testutils::untilTestLimit));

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
    if (before == "nothing") {
        // Nobody else may open the data folder the program made.
        struct stat made = {};
        QVERIFY(::stat(QFile::encodeName(folder).constData(), &made) == 0);
        QCOMPARE(made.st_mode & 077, mode_t(0));
    }
    if (before == "project") {
        // Showing the project changed nothing of it.
        QCOMPARE(scalar(db, "select descr from net_reference").toString(), QString("Via Po"));
        QCOMPARE(scalar(db, "select mapsOffline from sync_metadata").toString(), QString("Y"));
        QCOMPARE(scalar(db, "select install_prefix from first_run").toString(), QString("AB12"));
    }
}

void TstStartup::oneProcessPerDataFolder_data()
{
    QTest::addColumn<QString>("meanwhile"); // what happens to the lock file while the first program runs
    QTest::addColumn<QString>("second");    // how a second start then ends
    QTest::newRow("a second start while one runs") << "nothing"
                                                   << "refused, naming the first";
    QTest::newRow("a start after a killed run") << "killed"
                                                << "runs";
    // The folder itself is locked: nothing done to the lock file lets a second start in. Only the id
    // goes untold when the name tells none.
    QTest::newRow("the lock file removed") << "removed"
                                           << "refused";
    QTest::newRow("the lock file replaced by a copy") << "replaced by a copy"
                                                      << "refused, naming the first";
    QTest::newRow("the lock file replaced by a link to a user's file") << "replaced by a link"
                                                                       << "refused";
    // As a crashed run leaves it: the process it names is gone, and the refusal names nobody.
    QTest::newRow("the lock file replaced by one naming an ended process")
        << "replaced by an ended process's id"
        << "refused";
}

void TstStartup::oneProcessPerDataFolder()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, second);
    if (!ordinaryUserAvailable())
        QSKIP("no ordinary user to start the program as");
    LockHome at;
    QVERIFY(at.prepare(referenceDb));
    const QStringList outsideBefore = folderState(at.elsewhere);

    QProcess first;
    start(first, at.home.path(), As::OrdinaryUser);
    QVERIFY(first.waitForStarted(testutils::untilTestLimit));
    QByteArray firstErr;
    QVERIFY2(waitUntilStarted(first, firstErr), firstErr.constData());
    QCOMPARE(contentOf(at.lock), QByteArray::number(first.processId()) + '\n');
    const QString replacement = at.folder + "/sostituto";
    if (meanwhile == "killed") {
        // A crash: the lock file stays behind, naming a process that is gone.
        first.kill();
        QVERIFY(first.waitForFinished(testutils::untilTestLimit));
        QVERIFY(QFile::exists(at.lock));
    } else if (meanwhile == "removed") {
        QVERIFY(QFile::remove(at.lock));
    } else if (meanwhile == "replaced by a copy") {
        QVERIFY(QFile::copy(at.lock, replacement));
    } else if (meanwhile == "replaced by a link") {
        QVERIFY(QFile::link(at.userFile, replacement));
    } else if (meanwhile == "replaced by an ended process's id") {
        QProcess ended;
        ended.start("true", QStringList());
        QVERIFY(ended.waitForStarted(testutils::untilTestLimit));
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished(testutils::untilTestLimit));
        QFile file(replacement);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray::number(pid) + '\n') > 0);
    }
    struct stat replaced = {};
    if (meanwhile.startsWith("replaced")) {
        QVERIFY(::lstat(QFile::encodeName(replacement).constData(), &replaced) == 0);
        QVERIFY(::rename(QFile::encodeName(replacement).constData(),
                         QFile::encodeName(at.lock).constData()) == 0);
    }
    const QStringList before = folderState(at.folder);

    QProcess other;
    start(other, at.home.path(), As::OrdinaryUser);
    QVERIFY(other.waitForStarted(testutils::untilTestLimit));
    QByteArray err;
    if (second == "runs") {
        // The lock is taken over and the program runs, then ends cleanly and gives the folder up.
        QVERIFY2(waitUntilStarted(other, err), err.constData());
        QCOMPARE(contentOf(at.lock), QByteArray::number(other.processId()) + '\n');
        QVERIFY2(stopCleanly(other, err), err.constData());
        QVERIFY(!err.contains("already running"));
        QVERIFY(!QFile::exists(at.lock));
        QCOMPARE(folderState(at.elsewhere), outsideBefore);
        return;
    }

    // The second start says so and ends, having touched nothing in the data folder.
    const qint64 holder = second == "refused, naming the first" ? first.processId() : 0;
    QVERIFY2(refused(other, at.folder, holder, err), err.constData());
    QCOMPARE(folderState(at.folder), before);

    // The first one runs on, unaware, and at its end removes the lock file only while it is its own.
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY2(stopCleanly(first, firstErr), firstErr.constData());
    struct stat after = {};
    if (meanwhile.startsWith("replaced")) {
        QVERIFY(::lstat(QFile::encodeName(at.lock).constData(), &after) == 0);
        QCOMPARE(after.st_ino, replaced.st_ino);
    } else {
        QVERIFY(::lstat(QFile::encodeName(at.lock).constData(), &after) != 0);
    }
    QCOMPARE(folderState(at.elsewhere), outsideBefore);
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
    QVERIFY(program.waitForStarted(testutils::untilTestLimit));
    QByteArray err;
    QVERIFY2(waitUntilStarted(program, err), err.constData());
    QVERIFY(!err.contains("already running"));
    // The lock file is the program's now, only its owner may open it, and it tells this run's id alone.
    QCOMPARE(QFile::permissions(lock) &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    QCOMPARE(contentOf(lock), QByteArray::number(program.processId()) + '\n');
    QVERIFY2(stopCleanly(program, err), err.constData());
    QVERIFY(!QFile::exists(lock));
}

void TstStartup::lockFileAsFound_data()
{
    QTest::addColumn<QString>("found");   // what is under the lock's name before the start
    QTest::addColumn<QString>("warning"); // what the first start warns of, if anything
    QTest::addColumn<QString>("second");  // how a second start while the first runs ends
    QTest::addColumn<bool>("kept");       // whether what was found keeps the name
    const QString untold =
        "Warning: Data folder lock: the process id cannot be written to <folder>/vindo.lock";
    // Anything but a folder loses the name to the lock file, and is never written through.
    QTest::newRow("a link to a file of the user's")
        << "link to a file" << QString() << "refused, naming the first" << false;
    QTest::newRow("a link to nowhere")
        << "link to nowhere" << QString() << "refused, naming the first" << false;
    QTest::newRow("a hard link to a user's file")
        << "hard link" << QString() << "refused, naming the first" << false;
    QTest::newRow("a file that may only be read")
        << "read-only" << QString() << "refused, naming the first" << false;
    QTest::newRow("another user's file, readable")
        << "another user's, readable" << QString() << "refused, naming the first" << false;
    QTest::newRow("another user's file, unreadable")
        << "another user's, unreadable" << QString() << "refused, naming the first" << false;
    // A folder keeps the name, whatever it holds: the start goes on locked, its id untold.
    QTest::newRow("an empty folder") << "empty folder" << untold << "refused" << true;
    QTest::newRow("a folder with a file in it") << "folder with a file" << untold << "refused" << true;
    QTest::newRow("a folder of the user's that nobody may read")
        << "unreadable folder" << untold << "refused" << true;
    // Nothing can tell that a program runs there: the second start runs as well.
    QTest::newRow("a file system that serves no locks")
        << "no locks"
        << "Warning: Data folder lock: the file system serves no locks, nothing stops a second start on "
           "<folder>"
        << "runs too" << false;
}

// Whatever is under the lock's name, the start neither changes anything outside the data folder nor
// lets two programs run on one database. Only where no lock is served at all does a second start go
// on, and then no lock file is left to tell anything.
void TstStartup::lockFileAsFound()
{
    QFETCH(QString, found);
    QFETCH(QString, warning);
    QFETCH(QString, second);
    QFETCH(bool, kept);
    if (!ordinaryUserAvailable())
        QSKIP("no ordinary user to start the program as");
    LockHome at;
    QVERIFY(at.prepare(referenceDb));
    const QByteArray lock = QFile::encodeName(at.lock);
    const auto writeLock = [&at](const QByteArray& content) {
        QFile file(at.lock);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    QProcessEnvironment extra;
    if (found == "link to a file") {
        QVERIFY(QFile::link(at.userFile, at.lock));
    } else if (found == "link to nowhere") {
        QVERIFY(QFile::link(at.elsewhere + "/nuovo.txt", at.lock));
    } else if (found == "hard link") {
        QVERIFY(::link(QFile::encodeName(at.userFile).constData(), lock.constData()) == 0);
    } else if (found == "read-only") {
        QVERIFY(writeLock("4242\n"));
        QVERIFY(::chmod(lock.constData(), 0444) == 0);
    } else if (found.startsWith("another user's")) {
        if (::geteuid() != 0)
            QSKIP("another user's file needs root to be made");
        QVERIFY(writeLock("4242\n"));
        QVERIFY(::chown(lock.constData(), 65534, 65534) == 0);
        QVERIFY(::chmod(lock.constData(), found.endsWith("unreadable") ? 0600 : 0644) == 0);
    } else if (found == "empty folder") {
        QVERIFY(QDir().mkpath(at.lock));
    } else if (found == "folder with a file") {
        QVERIFY(QDir().mkpath(at.lock));
        QVERIFY(QFile::copy(at.userFile, at.lock + "/appunti.txt"));
    } else if (found == "unreadable folder") {
        QVERIFY(QDir().mkpath(at.lock));
        QVERIFY(::chmod(lock.constData(), 0) == 0);
    } else if (found == "no locks") {
        extra.insert("LD_PRELOAD", NOLOCKS_LIBRARY);
        extra.insert("KPX_NO_LOCKS_UNDER", at.folder);
        // The stand-in comes before the sanitizer's runtime in the list of libraries.
        extra.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    }
    const QStringList outsideBefore = folderState(at.elsewhere);
    const QStringList keptBefore = folderState(at.lock);
    struct stat lockBefore = {};
    ::lstat(lock.constData(), &lockBefore);

    QProcess first;
    start(first, at.home.path(), As::OrdinaryUser, extra);
    QVERIFY(first.waitForStarted(testutils::untilTestLimit));
    QByteArray firstErr;
    QVERIFY2(waitUntilStarted(first, firstErr), firstErr.constData());
    if (warning.isEmpty())
        QVERIFY2(!firstErr.contains("Warning: Data folder lock:"), firstErr.constData());
    else
        QVERIFY2(firstErr.contains(warning.replace("<folder>", at.folder).toUtf8()), firstErr.constData());
    // While it runs, the name is the lock file telling its id, or the folder found there; where no lock
    // is served, there is no lock file at all.
    struct stat held = {};
    if (kept) {
        QVERIFY(::lstat(lock.constData(), &held) == 0);
        QCOMPARE(held.st_ino, lockBefore.st_ino);
        QCOMPARE(held.st_mode, lockBefore.st_mode);
    } else if (second == "runs too") {
        QVERIFY(::lstat(lock.constData(), &held) != 0);
        QVERIFY(!QFileInfo::exists(at.lock + ".new"));
    } else {
        QVERIFY(::lstat(lock.constData(), &held) == 0);
        QVERIFY(S_ISREG(held.st_mode));
        QCOMPARE(held.st_mode & 0777, mode_t(0600));
        QCOMPARE(contentOf(at.lock), QByteArray::number(first.processId()) + '\n');
    }

    QProcess other;
    start(other, at.home.path(), As::OrdinaryUser, extra);
    QVERIFY(other.waitForStarted(testutils::untilTestLimit));
    QByteArray err;
    if (second == "runs too") {
        QVERIFY2(waitUntilStarted(other, err), err.constData());
        QVERIFY(!err.contains("already running"));
        QVERIFY2(stopCleanly(other, err), err.constData());
    } else {
        const qint64 holder = second == "refused, naming the first" ? first.processId() : 0;
        QVERIFY2(refused(other, at.folder, holder, err), err.constData());
    }
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY2(stopCleanly(first, firstErr), firstErr.constData());

    QCOMPARE(folderState(at.elsewhere), outsideBefore);
    QVERIFY(!QFile::exists(at.elsewhere + "/nuovo.txt"));
    struct stat after = {};
    if (kept) {
        // Never removed, never emptied.
        QVERIFY(::lstat(lock.constData(), &after) == 0);
        QCOMPARE(after.st_ino, lockBefore.st_ino);
        QCOMPARE(after.st_mode, lockBefore.st_mode);
        ::chmod(lock.constData(), 0700);
        QCOMPARE(folderState(at.lock), keptBefore);
    } else {
        QVERIFY(::lstat(lock.constData(), &after) != 0);
    }
}

// Wherever the data folder is and whoever else may open it, a first start runs, without a warning of
// its lock, and a second start while it runs is refused. Earlier versions left the data folder open to
// others, who may then lock it: that stops nothing. NFS locks only files opened for writing, never a
// folder.
void TstStartup::oneProcessWhereverTheFolderIs()
{
    oneProcessIn({"another user holds a lock on the data folder",
                  "a file system that locks only files opened for writing"});
}

// On an exFAT stick or an NTFS disk the mount decides every mode and owner: nothing can be made private,
// and one process per data folder holds all the same.
void TstStartupOnFuse::oneProcessOnMountedMedia()
{
    oneProcessIn({"exFAT, umask=022", "NTFS through ntfs-3g"});
}

void StartupFixture::oneProcessIn(const QStringList& places)
{
    if (!ordinaryUserAvailable())
        QSKIP("no ordinary user to start the program as");
    struct Place
    {
        QString what;
        LockHome at;
        QString folder = at.folder;
        QProcessEnvironment extra;
        QTemporaryDir work;
        fusemounts::Mount mount;
        QProcess holder; // another user holding a lock on the data folder
        QProcess first;
        QProcess other;
        QByteArray firstErr;
        QByteArray err;
    };
    std::vector<std::unique_ptr<Place>> started;
    QStringList unavailable;
    for (const QString& what : places) {
        auto place = std::make_unique<Place>();
        place->what = what;
        const QByteArray name = what.toUtf8();
        QVERIFY2(place->at.prepare(referenceDb), name.constData());
        const QString folder = place->at.folder;
        if (what == "another user holds a lock on the data folder") {
            // A real other user, which only root can be, holding it until told to let go.
            if (::geteuid() != 0) {
                unavailable << "another user's lock needs root";
                continue;
            }
            for (QString level = folder; level.startsWith(place->at.home.path());
                 level = QFileInfo(level).path())
                QVERIFY(::chmod(QFile::encodeName(level).constData(), 0755) == 0);
            place->holder.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "flock", "-n",
                                            "-x", folder, "sh", "-c", "echo held; exec cat"});
            place->holder.waitForReadyRead(testutils::untilTestLimit);
            QVERIFY2(place->holder.readAllStandardOutput().startsWith("held"),
                     qPrintable("no other user holds the lock: " +
                                QString::fromLocal8Bit(place->holder.readAllStandardError())));
        } else if (what == "a file system that locks only files opened for writing") {
            place->extra.insert("LD_PRELOAD", NOLOCKS_LIBRARY);
            place->extra.insert("KPX_WRITE_LOCKS_ONLY_UNDER", folder);
            place->extra.insert("ASAN_OPTIONS",
                                qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        } else {
            QString why;
            QVERIFY2(place->work.isValid(), name.constData());
            if (!place->mount.mount(what.startsWith("exFAT") ? fusemounts::Kind::ExfatUmask022
                                                             : fusemounts::Kind::Ntfs,
                                    place->work.path(), &why)) {
                unavailable << why;
                continue;
            }
            place->extra.insert("XDG_DATA_HOME", place->mount.path() + "/share");
            place->folder = place->mount.path() + "/share/morak/vindo";
        }
        start(place->first, place->at.home.path(), As::OrdinaryUser, place->extra);
        started.push_back(std::move(place));
    }

    for (const auto& place : started) {
        const QByteArray name = place->what.toUtf8();
        QVERIFY2(place->first.waitForStarted(testutils::untilTestLimit), name.constData());
        QVERIFY2(waitUntilStarted(place->first, place->firstErr),
                 (name + '\n' + place->firstErr).constData());
        QVERIFY2(!place->firstErr.contains("Data folder lock:"), (name + '\n' + place->firstErr).constData());
        QCOMPARE(contentOf(place->folder + "/vindo.lock"),
                 QByteArray::number(place->first.processId()) + '\n');
        start(place->other, place->at.home.path(), As::OrdinaryUser, place->extra);
    }
    for (const auto& place : started) {
        const QByteArray name = place->what.toUtf8();
        QVERIFY2(place->other.waitForStarted(testutils::untilTestLimit), name.constData());
        QVERIFY2(refused(place->other, place->folder, place->first.processId(), place->err),
                 (name + '\n' + place->err).constData());
        place->first.terminate();
    }
    for (const auto& place : started) {
        const QByteArray name = place->what.toUtf8();
        QVERIFY2(place->first.waitForFinished(testutils::untilTestLimit), name.constData());
        place->firstErr += place->first.readAllStandardError();
        QVERIFY2(place->first.exitStatus() == QProcess::NormalExit && place->first.exitCode() == 0,
                 (name + '\n' + place->firstErr).constData());
        QVERIFY2(!QFileInfo::exists(place->folder + "/vindo.lock"), name.constData());
        if (place->holder.state() == QProcess::Running) {
            place->holder.closeWriteChannel();
            QVERIFY2(place->holder.waitForFinished(testutils::untilTestLimit), name.constData());
        }
    }
    if (!unavailable.isEmpty())
        QSKIP(qPrintable(unavailable.join("; ")));
}

void TstStartup::dataFolderThatCannotBeLocked_data()
{
    QTest::addColumn<int>("mode"); // of the data folder
    QTest::addColumn<bool>("ends");
    // The database would open in it, but the folder cannot be locked: the start ends rather than run
    // unguarded beside another.
    QTest::newRow("written and entered, not read") << 0300 << true;
    QTest::newRow("entered only") << 0100 << true;
    // Nothing in it can be opened, the database neither: the start goes on, as it always did.
    QTest::newRow("not even entered") << 0 << false;
    // Read and entered, never written: no database changes in it, and the start goes on.
    QTest::newRow("read and entered, not written") << 0500 << false;
}

// A data folder of the user's that cannot be read or written: the start ends where the database could
// change in it unguarded, and goes on where it could not. Either way its mode stays, and nothing outside it
// changes.
void TstStartup::dataFolderThatCannotBeLocked()
{
    QFETCH(int, mode);
    QFETCH(bool, ends);
    if (!ordinaryUserAvailable())
        QSKIP("no ordinary user to start the program as");
    LockHome at;
    QVERIFY(at.prepare(referenceDb));
    const QStringList outsideBefore = folderState(at.elsewhere);
    const QByteArray folder = QFile::encodeName(at.folder);
    QVERIFY(::chmod(folder.constData(), mode_t(mode)) == 0);

    QProcess program;
    start(program, at.home.path(), As::OrdinaryUser);
    QVERIFY(program.waitForStarted(testutils::untilTestLimit));
    QByteArray err;
    while (program.state() == QProcess::Running && !err.contains("APIServer is")) {
        program.waitForReadyRead(testutils::untilTestLimit);
        err += program.readAllStandardError();
    }
    const bool started = err.contains("APIServer is");
    if (program.state() == QProcess::Running)
        stopCleanly(program, err);
    err += program.readAllStandardError();
    struct stat after = {};
    QVERIFY(::stat(folder.constData(), &after) == 0);
    QVERIFY(::chmod(folder.constData(), 0700) == 0);
    QCOMPARE(after.st_mode & 07777, mode_t(mode));
    const QByteArray critical =
        QString("Critical: The data folder %1 cannot be locked").arg(at.folder).toUtf8();
    QVERIFY2(started != ends, err.constData());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), ends ? 1 : 0);
    if (ends)
        QVERIFY2(err.contains(critical), err.constData());
    else
        QVERIFY2(!err.contains(critical) && err.contains("Warning: Data folder lock:"), err.constData());
    QVERIFY(!QFile::exists(at.lock));
    QCOMPARE(folderState(at.elsewhere), outsideBefore);
}

// A data folder on a card whose lock switch is on, as an earlier run left it: the start goes on and
// holds the folder as ever, so a second start is refused, and the warning that no process id can be
// written gives the system's own reason.
void TstStartup::dataFolderOnALockedCard()
{
    if (!ordinaryUserAvailable())
        QSKIP("no ordinary user to start the program as");
    LockHome at;
    QVERIFY(at.prepare(referenceDb));
    QTemporaryDir work;
    QVERIFY(work.isValid());
    fusemounts::Mount card;
    QString why;
    if (!card.mount(fusemounts::Kind::SmallTmpfs, work.path(), &why))
        QSKIP(qPrintable(why));
    const QString folder = card.path() + "/share/morak/vindo";
    QVERIFY(QDir().mkpath(folder + "/vindo.lock.d"));
    for (const QString& made : {folder, folder + "/vindo.lock.d"})
        QVERIFY(::chmod(QFile::encodeName(made).constData(), 0700) == 0);
    QVERIFY(QFile::copy(referenceDb, folder + "/main.db"));
    QVERIFY2(card.makeReadOnly(&why), qPrintable(why));
    QProcessEnvironment extra;
    extra.insert("XDG_DATA_HOME", card.path() + "/share");

    QProcess first;
    start(first, at.home.path(), As::OrdinaryUser, extra);
    QVERIFY(first.waitForStarted(testutils::untilTestLimit));
    QByteArray firstErr;
    QVERIFY2(waitUntilStarted(first, firstErr), firstErr.constData());
    const QByteArray untold = "Warning: Data folder lock: the process id cannot be written to " +
                              QFile::encodeName(folder) + "/vindo.lock " + QFile::encodeName(folder) +
                              "/vindo.lock.new: Read-only file system";
    QVERIFY2(firstErr.contains(untold), firstErr.constData());

    QProcess other;
    start(other, at.home.path(), As::OrdinaryUser, extra);
    QVERIFY(other.waitForStarted(testutils::untilTestLimit));
    QByteArray err;
    QVERIFY2(refused(other, folder, 0, err), err.constData());
    QVERIFY2(stopCleanly(first, firstErr), firstErr.constData());
}

// Run "fuse": the starts on file systems mounted through FUSE alone.
KPX_TEST_MAIN_WITH_RUN(TstStartup, "fuse", TstStartupOnFuse)

#include "tst_startup.moc"
