// Exports that answer success only once their files are on the medium: on a file system that fails a
// file only when it is closed, or only when it is flushed to the medium, every export fails with the
// system's reason and leaves no file under a final name; on one that works, every file is flushed before
// it takes its name and the folder after (where the file system offers a folder no flush, the files' own
// stands). Two exports of one kind in the same second both keep their files, on this test's own file
// system and on FUSE mounts that rename without replacing, that have only links, or have neither.

#include "ExportClock.h"
#include "ExportFixture.h"
#include "FuseMounts.h"
#include "LogCapture.h"
#include "PhotoToSend.h"
#include "export/ExportReaders.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every entry under `folder`, by its path in it.
QStringList tree(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << QDir(folder).relativeFilePath(info.filePath());
    }
    entries.sort();
    return entries;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

dev_t deviceOf(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(0);
}

// The tests' own file system (FailingFs.cpp), mounted on a folder of the test's over another.
class FailingMount
{
public:
    FailingMount() = default;
    ~FailingMount() { unmount(); }
    FailingMount(const FailingMount&) = delete;
    FailingMount& operator=(const FailingMount&) = delete;

    // Why none can be mounted here; empty when one can.
    static QString unavailable()
    {
#ifndef KPX_FAILINGFS
        return QStringLiteral(
            "no libfuse3 to build the test file system (scripts/install-deps.sh installs it)");
#else
        if (::geteuid() != 0)
            return QStringLiteral("mounting a file system needs root");
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            return QStringLiteral("no /dev/fuse");
        return QString();
#endif
    }

    // Mounts it in `work` with `options` (see FailingFs.cpp); false, with `why`, when it cannot.
    bool mount(const QString& work, const QStringList& options, QString* why)
    {
        *why = unavailable();
        if (!why->isEmpty())
            return false;
#ifdef KPX_FAILINGFS
        const QString backing = QDir(work).filePath("medium");
        where = QDir(work).filePath("mounted");
        logPath = QDir(work).filePath("calls.log");
        if (!QDir().mkpath(backing) || !QDir().mkpath(where)) {
            *why = "no folders in " + work;
            return false;
        }
        const dev_t before = deviceOf(where);
        daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon.start(QStringLiteral(KPX_FAILINGFS), QStringList{backing, where, logPath} + options);
        mounted =
            daemon.waitForStarted(30000) &&
            QTest::qWaitFor([&] { return deviceOf(where) != before || daemon.state() != QProcess::Running; },
                            30000) &&
            deviceOf(where) != before;
        if (!mounted)
            *why = "the test file system cannot be mounted";
#endif
        return mounted;
    }

    QString path() const
    {
        return where;
    }

    // The calls logged so far, in their order.
    QStringList calls() const
    {
        return QString::fromUtf8(readFile(logPath)).split('\n', Qt::SkipEmptyParts);
    }

    void unmount()
    {
        if (mounted && QProcess::execute("umount", {where}) != 0)
            QProcess::execute("umount", {"--lazy", where});
        mounted = false;
        if (daemon.state() != QProcess::NotRunning && !daemon.waitForFinished(30000))
            daemon.kill();
        daemon.waitForFinished(30000);
    }

private:
    QProcess daemon;
    QString where;
    QString logPath;
    bool mounted = false;
};

// The test's own file system, mounted with its options in a temporary folder, and the folder "out" on it
// that an export goes into.
struct Medium
{
    QTemporaryDir work;
    FailingMount mount;
    QString out;
    QString why;

    // False, with why, when it cannot be mounted here.
    bool up(const QStringList& options)
    {
        if (!work.isValid()) {
            why = "no temporary folder";
            return false;
        }
        if (!mount.mount(work.path(), options, &why))
            return false;
        out = mount.path() + "/out";
        if (!QDir().mkpath(out))
            why = "no folder " + out;
        return why.isEmpty();
    }
};

} // namespace

class TstExportDurable : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;
    // The file system the rows of one kind share, mounted once for all of them.
    QString currentSystem;
    QString systemMissing;
    std::unique_ptr<QTemporaryDir> volumeWork;
    std::unique_ptr<fusemounts::Mount> volume;
    std::unique_ptr<FailingMount> failing;
    int folders = 0;

    // One export of `format` into `destination`; for the photos (2) the copy of one photo. True when it
    // answered success.
    bool exportInto(int format, const QString& destination, const QString& photo)
    {
        if (format != 2)
            return f.model->exportData(format, 0, destination, false, 3857).isEmpty();
        PhotoToSend item;
        item.tableKind = 0;
        item.photoPath = photo;
        item.ownerCode = "N1";
        item.photoCode = "P1";
        return f.model->exportData(2, 0, destination, false, 3857).isEmpty() &&
               f.model->copyPhotoToDest(item);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.setUp());
        QVERIFY(exportfixture::fill(f));
    }
    void cleanupTestCase()
    {
        volume.reset();
        failing.reset();
        volumeWork.reset();
        f.tearDown();
    }

    void lateFailure_data();
    void lateFailure();
    void flushedBeforeSuccess_data();
    void flushedBeforeSuccess();
    void subFolderFlushed();
    void folderFlush_data();
    void folderFlush();
    void twoExportsInOneSecond_data();
    void twoExportsInOneSecond();
};

void TstExportDurable::lateFailure_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("failing"); // the end of the name of the file that fails
    QTest::addColumn<QString>("when"); // "--fail-flush": at its close; "--fail-fsync": flushed to the medium
    const struct
    {
        const char* name;
        int format;
        const char* failing;
    } exports[] = {{"KML", 0, ".kml"},
                   {"shapefiles", 1, "_nodi.dbf"},
                   {"passability workbook", 3, "_certperv.xlsx"},
                   {"photo copy", 2, ".jpg"}};
    for (const auto& e : exports) {
        QTest::newRow(qPrintable(QString("%1, an error at the close").arg(e.name)))
            << e.format << QString(e.failing) << "--fail-flush";
        QTest::newRow(qPrintable(QString("%1, an error at the flush to the medium").arg(e.name)))
            << e.format << QString(e.failing) << "--fail-fsync";
    }
}

// The file system takes every write and fails one file only at its close, or only when it is flushed
// to the medium, as NFS, a quota or a FUSE file system may: the export fails, the log gives the system's
// reason, and nothing is left under a final name, nor a work folder.
void TstExportDurable::lateFailure()
{
    QFETCH(int, format);
    QFETCH(QString, failing);
    QFETCH(QString, when);
    Medium medium;
    if (!medium.up({when, failing}))
        QSKIP(qPrintable(medium.why));
    const QString out = medium.out;
    const QString photo = medium.work.filePath("camera.jpg");
    QVERIFY(writeFile(photo, "\xFF\xD8\xFF photo"));

    testutils::LogCapture log;
    QVERIFY(!exportInto(format, out, photo));
    QVERIFY2(log.all().contains("Input/output error"), qPrintable(log.all()));
    QCOMPARE(tree(out), format == 2 ? QStringList{"DCIM"} : QStringList());
}

void TstExportDurable::flushedBeforeSuccess_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("KML") << 0;
    QTest::newRow("shapefiles") << 1;
    QTest::newRow("passability workbook") << 3;
    QTest::newRow("photo copy") << 2;
}

// On a file system that logs what it is asked, each file of an export is flushed to the medium, and
// closed once more with its answer checked, before it takes its final name, and the folder is flushed
// after the last of them took it: all before the export answers success.
void TstExportDurable::flushedBeforeSuccess()
{
    QFETCH(int, format);
    Medium medium;
    if (!medium.up({}))
        QSKIP(qPrintable(medium.why));
    const QString out = medium.out;
    const QString photo = medium.work.filePath("camera.jpg");
    QVERIFY(writeFile(photo, "\xFF\xD8\xFF photo"));

    QVERIFY(exportInto(format, out, photo));
    const QStringList calls = medium.mount.calls();

    // The folder that received the files, as the file system names it.
    const QString folder = format == 2 ? "/out/DCIM" : "/out";
    const QStringList placed = QDir(medium.mount.path() + folder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(placed.size(), format == 2 ? 1 : exportfixture::expectedParts(format).size());
    int lastMove = -1;
    for (const QString& name : placed) {
        const QRegularExpression move("^(rename|link) (" + QRegularExpression::escape(folder) +
                                      "/\\.vindo-partial-[^/]+/)" + QRegularExpression::escape(name) + " " +
                                      QRegularExpression::escape(folder + "/" + name) + "$");
        const int moved = calls.indexOf(move);
        QVERIFY2(moved >= 0, qPrintable(name + " never moved: " + calls.join('\n')));
        const QString staged = move.match(calls.at(moved)).captured(2) + name;
        const int synced = calls.lastIndexOf("fsync " + staged, moved);
        QVERIFY2(synced >= 0, qPrintable(name + " not flushed before its move: " + calls.join('\n')));
        QVERIFY2(calls.indexOf("flush " + staged, synced) >= 0 &&
                     calls.indexOf("flush " + staged, synced) < moved,
                 qPrintable(name + " not closed after its flush and before its move: " + calls.join('\n')));
        lastMove = qMax(lastMove, moved);
    }
    QVERIFY2(calls.indexOf("fsyncdir " + folder, lastMove) > lastMove,
             qPrintable("the folder is not flushed after the moves: " + calls.join('\n')));
}

// A project sub-folder the export makes reaches the medium with its entry in the folder above, flushed
// before the files that go into it.
void TstExportDurable::subFolderFlushed()
{
    Medium medium;
    if (!medium.up({}))
        QSKIP(qPrintable(medium.why));
    const QString out = medium.out;

    QVERIFY(f.model->exportData(0, 0, out, true, 3857).isEmpty());
    const QStringList calls = medium.mount.calls();
    const int made = calls.indexOf(QRegularExpression("mkdir /out/[^/.][^/]*"));
    QVERIFY2(made >= 0, qPrintable(calls.join('\n')));
    const int flushed = calls.indexOf("fsyncdir /out", made);
    const int firstFile = calls.indexOf(QRegularExpression("fsync /out/.*"), made);
    QVERIFY2(flushed > made && flushed < firstFile,
             qPrintable("the new sub-folder is not flushed into its folder first: " + calls.join('\n')));
}

void TstExportDurable::folderFlush_data()
{
    QTest::addColumn<int>("error"); // what the flush of a folder answers
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("the file system offers no flush of a folder (EINVAL)") << int(EINVAL) << true;
    QTest::newRow("the flush of the folder fails (EIO)") << int(EIO) << false;
}

// Some FUSE file systems answer EINVAL to a folder's flush: they offer none, the files' own flush
// stands, and the export succeeds. Any other error fails it, with the system's reason.
void TstExportDurable::folderFlush()
{
    QFETCH(int, error);
    QFETCH(bool, succeeds);
    Medium medium;
    if (!medium.up({"--fsyncdir-errno", QString::number(error)}))
        QSKIP(qPrintable(medium.why));
    const QString out = medium.out;

    testutils::LogCapture log;
    QCOMPARE(f.model->exportData(0, 0, out, false, 3857).isEmpty(), succeeds);
    QVERIFY2(succeeds || log.all().contains("Input/output error"), qPrintable(log.all()));
    QVERIFY(medium.mount.calls().contains("fsyncdir /out"));
}

void TstExportDurable::twoExportsInOneSecond_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("subfolder");
    // Rows of one file system follow each other: it is mounted once for all of them.
    for (const char* system : {"this test's own", "FUSE, renames without replacing", "FUSE, links only",
                               "exFAT through FUSE, neither", "NTFS through ntfs-3g"}) {
        for (const auto& format : exportfixture::fileFormats()) {
            QTest::newRow(qPrintable(QString("%1, %2").arg(system, format.name)))
                << QString(system) << format.format << false;
        }
    }
    QTest::newRow("this test's own, KML, in the project's sub-folder") << "this test's own" << 0 << true;
}

// Two exports of one kind within the same second, as the clock gives it: both answer success, the first
// export's files stay as they were, and the second's take names of their own, whole, all with the same
// number; a second export into the project's sub-folder uses the same folder.
void TstExportDurable::twoExportsInOneSecond()
{
    QFETCH(QString, system);
    QFETCH(int, format);
    QFETCH(bool, subfolder);
    QString why;
    if (system != currentSystem) {
        volume.reset();
        failing.reset();
        volumeWork.reset(new QTemporaryDir);
        currentSystem = system;
        systemMissing.clear();
        if (system.startsWith("FUSE")) {
            failing.reset(new FailingMount);
            if (!failing->mount(volumeWork->path(),
                                system.contains("links only") ? QStringList{"--no-rename2"} : QStringList(),
                                &why))
                systemMissing = why;
        } else if (system != "this test's own") {
            volume.reset(new fusemounts::Mount);
            const auto kind =
                system.startsWith("exFAT") ? fusemounts::Kind::ExfatUmask022 : fusemounts::Kind::Ntfs;
            if (!volume->mount(kind, volumeWork->path(), &why))
                systemMissing = why;
        }
    }
    if (!systemMissing.isEmpty())
        QSKIP(qPrintable(systemMissing));
    const QString root = failing ? failing->path() : volume ? volume->path() : volumeWork->path();
    const QString folder = QDir(root).filePath(QString::number(++folders));
    QVERIFY(QDir().mkpath(folder));

    exportclock::holdAt(QDateTime(QDate(2020, 6, 23), QTime(14, 5, 9)));
    const auto released = qScopeGuard([] { exportclock::holdAt(QDateTime()); });
    QCOMPARE(f.model->exportData(format, 0, folder, subfolder, 3857), QString());
    const QStringList made = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(made.size(), subfolder ? 1 : 0);
    const QString destination = subfolder ? QDir(folder).filePath(made.first()) : folder;
    QMap<QString, QByteArray> first;
    for (const QString& name : QDir(destination).entryList(QDir::Files))
        first[name] = readFile(QDir(destination).filePath(name));
    QCOMPARE(f.model->exportData(format, 0, folder, subfolder, 3857), QString());

    QCOMPARE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot), made);
    QMap<QString, QStringList> byExport;
    for (const QString& name :
         QDir(destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch base = exportfixture::baseName().match(name);
        QVERIFY2(base.hasMatch(), qPrintable(name));
        byExport[base.captured()] << name.mid(base.capturedLength());
    }
    QCOMPARE(byExport.keys(), (QStringList{"cv-wo_2020-06-23_14-05-09", "cv-wo_2020-06-23_14-05-09_2"}));
    for (QStringList& names : byExport) {
        names.sort();
        QCOMPARE(names, exportfixture::expectedParts(format));
    }
    // The first export's files are as it left them; the second's read back whole.
    for (auto it = first.begin(); it != first.end(); ++it)
        QVERIFY2(readFile(QDir(destination).filePath(it.key())) == it.value(), qPrintable(it.key()));
    const QString second = QDir(destination).filePath("cv-wo_2020-06-23_14-05-09_2");
    if (format == 0) {
        QString errors;
        QVERIFY2(exporttest::wellFormedXml(second + ".kml", &errors), qPrintable(errors));
    } else if (format == 1) {
        QCOMPARE(exporttest::featureCount(second + "_nodi.shp"), 3);
    } else {
        QString errors;
        QVERIFY2(!exporttest::readXlsx(second + "_certperv.xlsx", &errors).isEmpty(), qPrintable(errors));
    }
}

QTEST_GUILESS_MAIN(TstExportDurable)
#include "tst_exportdurable.moc"
