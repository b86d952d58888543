// Exports that answer success only once their files are on the medium: on a file system that fails a
// file only when it is closed, or only when it is flushed to the medium, every export fails with the
// system's reason and leaves no file under a final name; on one that works, every file is flushed before
// it takes its name and the folder after (where the file system offers a folder no flush, the files' own
// stands). Two exports of one kind in the same second both keep their files, on this test's own file
// system and on FUSE mounts that rename without replacing, that have only links, or have neither. The
// photos of a download job are one set: each flushed as it is copied, one work folder, one flush of the
// folder once they are placed, and a copy that fails half way is left out while the others are placed.
// A shapefile export that fails at its second layer leaves none of its files. A sub-folder another
// export makes at the same moment serves this one too, and another's lock of the folder is waited for
// once per export; a way of moving the folder refuses is tried once per export.
//
// The rows that mount file systems (this test's own through FUSE, exFAT, NTFS, a small tmpfs) are a run
// of their own, with "fuse" as the first argument: where this test's own file system cannot be mounted,
// which nearly all of them need, the whole of it is skipped.

#include "ExportClock.h"
#include "ExportFixture.h"
#include "ExportNames.h"
#include "FuseMounts.h"
#include "LogCapture.h"
#include "PhotoToSend.h"
#include "SecondRun.h"
#include "StagedFiles.h"
#include "TestLimit.h"
#include "export/ExportReaders.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

// Bytes that no two photos share.
QByteArray photoBytes(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random{quint32(seed)};
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// A node photo of the download job, P`number` of N1, whose file is `path`.
PhotoToSend nodePhoto(int number, const QString& path)
{
    PhotoToSend item;
    item.tableKind = 0;
    item.photoPath = path;
    item.ownerCode = "N1";
    item.photoCode = QString("P%1").arg(number);
    return item;
}

// The name the export gives it.
QString photoName(int number)
{
    return QString("nodi_N1_P%1.jpg").arg(number);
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
            daemon.waitForStarted(testutils::untilTestLimit) &&
            QTest::qWaitFor([&] { return deviceOf(where) != before || daemon.state() != QProcess::Running; },
                            testutils::untilTestLimit) &&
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
        // A daemon unmounted ends at once; one that does not within a bound is killed, so that a hang of
        // its own ends the clean-up rather than the test.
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

    // With `options`, up on this test's own file system; without, `small`, a tmpfs with little room,
    // mounted and its folder "out" made. False, with why, when it cannot be.
    bool upOrSmall(const QStringList& options, fusemounts::Mount& small)
    {
        if (!options.isEmpty())
            return up(options);
        if (!work.isValid() || !small.mount(fusemounts::Kind::SmallTmpfs, work.path(), &why))
            return false;
        out = small.path() + "/out";
        if (!QDir().mkpath(out))
            why = "no folder " + out;
        return why.isEmpty();
    }
};

} // namespace

// What both runs share: the fixture project, and the file system the rows of one kind share.
class DurableFixture : public QObject
{
    Q_OBJECT

protected:
    testutils::ModelFixture f;
    QString currentSystem;
    QString systemMissing;
    std::unique_ptr<QTemporaryDir> volumeWork;
    std::unique_ptr<fusemounts::Mount> volume;
    std::unique_ptr<FailingMount> failing;
    int folders = 0;

    bool setUpProject() { return f.setUp() && exportfixture::fill(f); }
    void tearDown()
    {
        volume.reset();
        failing.reset();
        volumeWork.reset();
        f.tearDown();
    }

    // One export of `format` into `destination`; for the photos (2) the copy of one photo, placed as the
    // photo download job's last step places its copies. True when it answered success.
    bool exportInto(int format, const QString& destination, const QString& photo)
    {
        if (format != 2)
            return f.model->exportData(format, 0, destination, false, 3857).isEmpty();
        if (!f.model->exportData(2, 0, destination, false, 3857).isEmpty())
            return false;
        const bool copied = f.model->copyPhotoToDest(nodePhoto(1, photo));
        return f.model->placePhotoCopies() && copied;
    }

    // The rows of twoExportsInOneSecond on `systems`.
    static void twoExportsInOneSecondRows(const QStringList& systems);
    // Two exports of one kind within the same second, as the clock gives it: both answer success, the
    // first export's files stay as they were, and the second's take names of their own, whole, all with
    // the same number; a second export into the project's sub-folder uses the same folder.
    void twoExportsInOneSecondOn();
};

// The rows that need no file system mounted.
class TstExportDurable : public DurableFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(setUpProject()); }
    void cleanupTestCase() { tearDown(); }

    void twoExportsInOneSecond_data() { twoExportsInOneSecondRows({"this test's own"}); }
    void twoExportsInOneSecond() { twoExportsInOneSecondOn(); }
};

// The rows on file systems mounted for the test.
class TstExportDurableOnMounts : public DurableFixture
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Nearly every row needs this test's own file system: where it cannot be mounted, the few rows
        // on a small tmpfs would pass a run that tried nothing else, and the whole of it is skipped.
        // Mounted once to know: root and /dev/fuse do not make a mount the system refuses.
        {
            Medium trial;
            if (!trial.up({}))
                QSKIP(qPrintable(trial.why));
        }
        QVERIFY(setUpProject());
    }
    void cleanupTestCase() { tearDown(); }

    void lateFailure_data();
    void lateFailure();
    void flushedBeforeSuccess_data();
    void flushedBeforeSuccess();
    void subFolderFlushed();
    void folderFlush_data();
    void folderFlush();
    void twoExportsInOneSecond_data()
    {
        twoExportsInOneSecondRows({"FUSE, renames without replacing", "FUSE, links only",
                                   "exFAT through FUSE, neither", "NTFS through ntfs-3g"});
    }
    void twoExportsInOneSecond() { twoExportsInOneSecondOn(); }
    void photoJobIsOneSet_data();
    void photoJobIsOneSet();
    void photoCopyFailsHalfWay_data();
    void photoCopyFailsHalfWay();
    void shapefilesFailAtTheSecondLayer_data();
    void shapefilesFailAtTheSecondLayer();
    void subFolderMadeMeanwhile_data();
    void subFolderMadeMeanwhile();
    void folderLockHeldByAnother_data();
    void folderLockHeldByAnother();
};

void TstExportDurableOnMounts::lateFailure_data()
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
void TstExportDurableOnMounts::lateFailure()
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

void TstExportDurableOnMounts::flushedBeforeSuccess_data()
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
void TstExportDurableOnMounts::flushedBeforeSuccess()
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
void TstExportDurableOnMounts::subFolderFlushed()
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

void TstExportDurableOnMounts::folderFlush_data()
{
    QTest::addColumn<int>("error");    // what the flush of a folder answers
    QTest::addColumn<QString>("what"); // "KML": an export; "copied", "none copied": a set of photos
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("the file system offers no flush of a folder (EINVAL)") << int(EINVAL) << "KML" << true;
    QTest::newRow("the flush of the folder fails (EIO)") << int(EIO) << "KML" << false;
    QTest::newRow("it fails (EIO) after photos whose names were all taken") << int(EIO) << "copied" << false;
    QTest::newRow("it fails (EIO) after a set that found every name taken and copied nothing")
        << int(EIO) << "none copied" << false;
    QTest::newRow("it fails (EIO) after a photo job that found every photo in the folder")
        << int(EIO) << "job" << false;
}

// Some FUSE file systems answer EINVAL to a folder's flush: they offer none, the files' own flush
// stands, and the export succeeds. Any other error fails it, with the system's reason. A set of photos
// whose names were all taken, as by an earlier job whose flush of the folder failed, still flushes it.
void TstExportDurableOnMounts::folderFlush()
{
    QFETCH(int, error);
    QFETCH(QString, what);
    QFETCH(bool, succeeds);
    Medium medium;
    if (!medium.up({"--fsyncdir-errno", QString::number(error)}))
        QSKIP(qPrintable(medium.why));
    // A photo job places its photos in the folder's DCIM.
    const QString out = what == "job" ? medium.out + "/DCIM" : medium.out;
    QVERIFY(QDir().mkpath(out));
    const QString photo = medium.work.filePath("camera.jpg");
    QVERIFY(writeFile(photo, "\xFF\xD8\xFF photo"));
    for (int i = 1; i <= 3 && what != "KML"; ++i)
        QVERIFY(writeFile(out + "/" + photoName(i), "placed before"));
    const QStringList before = tree(out);

    testutils::LogCapture log;
    if (what == "KML") {
        QCOMPARE(f.model->exportData(0, 0, out, false, 3857).isEmpty(), succeeds);
    } else if (what == "job") {
        QCOMPARE(f.model->exportData(2, 0, medium.out, false, 3857), QString());
        for (int i = 1; i <= 3; ++i)
            QVERIFY(f.model->copyPhotoToDest(nodePhoto(i, photo)));
        QCOMPARE(f.model->placePhotoCopies(), succeeds);
        QCOMPARE(tree(out), before);
    } else {
        StagedFiles staged(out);
        QVERIFY(staged.open());
        for (int i = 1; i <= 3 && what == "copied"; ++i)
            QVERIFY(staged.copyFile(photo, photoName(i)));
        QCOMPARE(staged.commit(StagedFiles::Taken::LeftAsFound), succeeds);
        QCOMPARE(tree(out), before);
    }
    QVERIFY2(succeeds || log.all().contains("Input/output error"), qPrintable(log.all()));
    QVERIFY(medium.mount.calls().contains(what == "job" ? "fsyncdir /out/DCIM" : "fsyncdir /out"));
}

void DurableFixture::twoExportsInOneSecondRows(const QStringList& systems)
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("subfolder");
    // Rows of one file system follow each other: it is mounted once for all of them.
    for (const QString& system : systems) {
        for (const auto& format : exportfixture::fileFormats()) {
            QTest::newRow(qPrintable(QString("%1, %2").arg(system, format.name)))
                << system << format.format << false;
        }
    }
    if (systems.contains("this test's own"))
        QTest::newRow("this test's own, KML, in the project's sub-folder") << "this test's own" << 0 << true;
}

void DurableFixture::twoExportsInOneSecondOn()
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

void TstExportDurableOnMounts::photoJobIsOneSet_data()
{
    QTest::addColumn<QStringList>("options"); // of this test's own file system
    QTest::newRow("a file system that keeps a file's number") << QStringList();
    QTest::newRow("a file system that numbers a file anew once nothing holds it, as exFAT's daemon")
        << QStringList{"--renumber"};
    QTest::newRow("a file system that cannot rename without replacing, as sshfs")
        << QStringList{"--no-rename2"};
}

// A photo download job of many photos copies them as one set: each copy made in one work folder, its
// handle let go as it is written (the set holds a few descriptors, not one a photo), nothing under a
// photo's name until the job's last step flushes each and places them all, and then one flush of the
// folder that received them. The copies are known again when the file system gave them other numbers
// meanwhile. A way of moving the folder refuses is tried once for the set, not once a photo.
void TstExportDurableOnMounts::photoJobIsOneSet()
{
    QFETCH(QStringList, options);
    constexpr int kPhotos = 60;
    Medium medium;
    if (!medium.up(options))
        QSKIP(qPrintable(medium.why));
    const QString dcim = medium.out + "/DCIM";
    QList<PhotoToSend> photos;
    for (int i = 1; i <= kPhotos; ++i) {
        photos << nodePhoto(i, medium.work.filePath(QString("IMG_%1.jpg").arg(i)));
        QVERIFY(writeFile(photos.last().photoPath, photoBytes(4096, i)));
    }

    QCOMPARE(f.model->exportData(2, 0, medium.out, false, 3857), QString());
    const int before = testutils::openDescriptors();
    for (const PhotoToSend& photo : qAsConst(photos))
        QVERIFY(f.model->copyPhotoToDest(photo));
    const int held = testutils::openDescriptors() - before;
    QCOMPARE(QDir(dcim).entryList(QDir::Files), QStringList());
    QVERIFY(f.model->placePhotoCopies());

    QVERIFY2(before > 0 && held <= 8,
             qPrintable(QString("%1 descriptors held for %2 copies").arg(held).arg(kPhotos)));
    const QStringList calls = medium.mount.calls();
    const auto count = [&calls](const QString& pattern) {
        return calls.filter(QRegularExpression(pattern)).size();
    };
    QCOMPARE(count("^mkdir /out/DCIM/\\.vindo-partial-"), 1);
    QCOMPARE(count("^fsync /out/DCIM/\\.vindo-partial-[^/]+/nodi_N1_P\\d+\\.jpg$"), kPhotos);
    QCOMPARE(count("^fsyncdir /out/DCIM$"), 1);
    QCOMPARE(count("^refused rename2 /out/DCIM/"), options.contains("--no-rename2") ? 1 : 0);
    QCOMPARE(count("^(rename|link) /out/DCIM/\\.vindo-partial-[^/]+/nodi_N1_P\\d+\\.jpg /out/DCIM/"),
             kPhotos);
    // The folder's flush comes after the last photo took its name.
    QVERIFY2(calls.lastIndexOf(QRegularExpression("^(rename|link) /out/DCIM/\\.vindo-partial-")) <
                 calls.indexOf("fsyncdir /out/DCIM"),
             qPrintable(calls.join('\n')));
    QStringList expected;
    for (int i = 1; i <= kPhotos; ++i) {
        expected << photoName(i);
        QVERIFY2(readFile(dcim + "/" + photoName(i)) == photoBytes(4096, i), qPrintable(photoName(i)));
    }
    expected.sort();
    QCOMPARE(tree(dcim), expected);
}

void TstExportDurableOnMounts::photoCopyFailsHalfWay_data()
{
    QTest::addColumn<QStringList>("options"); // of this test's own file system; empty: a small tmpfs
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("atPlacing"); // the failure shows when the copies are placed, not at the copy
    QTest::newRow("a read error half way through the photo")
        << QStringList{"--fail-read", "IMG_3.jpg"} << "Input/output error" << false;
    QTest::newRow("an error at the close of its copy")
        << QStringList{"--fail-flush", photoName(3)} << "Input/output error" << false;
    QTest::newRow("an error at the flush of its copy to the medium")
        << QStringList{"--fail-fsync", photoName(3)} << "Input/output error" << true;
    QTest::newRow("no space left for its copy") << QStringList() << "No space left on device" << false;
}

// The third of five photos cannot be copied whole, or does not reach the medium: its copy is dropped,
// nothing is left of it, the job's last step places the other four, whole, with one flush of the folder,
// and the copy or the placing answers false.
void TstExportDurableOnMounts::photoCopyFailsHalfWay()
{
    QFETCH(QStringList, options);
    QFETCH(QString, reason);
    QFETCH(bool, atPlacing);
    Medium medium;
    fusemounts::Mount stick;
    if (!medium.upOrSmall(options, stick))
        QSKIP(qPrintable(medium.why));
    const QString out = medium.out;
    // The camera's folder on the medium too, where it must fail to be read; beside it on the tmpfs, which
    // has no room for it.
    const QString camera =
        options.isEmpty() ? medium.work.filePath("camera") : QFileInfo(out).path() + "/camera";
    QVERIFY(QDir().mkpath(out));
    QVERIFY(QDir().mkpath(camera));
    // The third larger than the tmpfs has room for, and than what is read before the bad block.
    const auto size = [](int number) { return number == 3 ? 4 << 20 : 256 << 10; };
    QList<PhotoToSend> photos;
    for (int i = 1; i <= 5; ++i) {
        photos << nodePhoto(i, QString("%1/IMG_%2.jpg").arg(camera).arg(i));
        QVERIFY(writeFile(photos.last().photoPath, photoBytes(size(i), i)));
    }

    testutils::LogCapture log;
    QCOMPARE(f.model->exportData(2, 0, out, false, 3857), QString());
    QList<bool> copied;
    for (const PhotoToSend& photo : qAsConst(photos))
        copied << f.model->copyPhotoToDest(photo);
    QCOMPARE(copied, (QList<bool>{true, true, atPlacing, true, true}));
    const QString dcim = out + "/DCIM";
    QCOMPARE(QDir(dcim).entryList(QDir::Files), QStringList());
    QCOMPARE(f.model->placePhotoCopies(), !atPlacing);

    QVERIFY2(log.all().contains(reason), qPrintable(log.all()));
    // A copy that could not be placed is named at the job's end.
    QCOMPARE(log.all().contains("its copy could not be placed: \"" + photoName(3)), atPlacing);
    QCOMPARE(tree(dcim), (QStringList{photoName(1), photoName(2), photoName(4), photoName(5)}));
    for (int i : {1, 2, 4, 5})
        QVERIFY2(readFile(dcim + "/" + photoName(i)) == photoBytes(size(i), i), qPrintable(photoName(i)));
    if (!options.isEmpty())
        QCOMPARE(medium.mount.calls().filter(QRegularExpression("^fsyncdir /out/DCIM$")).size(), 1);
}

void TstExportDurableOnMounts::shapefilesFailAtTheSecondLayer_data()
{
    QTest::addColumn<QStringList>("options"); // of this test's own file system; empty: a small tmpfs
    QTest::addColumn<QString>("reason");
    QTest::newRow("a stick with room for the first layer only") << QStringList() << "No space left on device";
    QTest::newRow("an error at the close of a file of the second layer")
        << QStringList{"--fail-flush", "_tratte.dbf"} << "Input/output error";
}

// A shapefile export whose second layer cannot be written whole answers "OPEN_FAILED" with the system's
// reason and leaves none of its files: not even the first layer, complete as it was.
void TstExportDurableOnMounts::shapefilesFailAtTheSecondLayer()
{
    QFETCH(QStringList, options);
    QFETCH(QString, reason);
    Medium medium;
    fusemounts::Mount stick;
    if (!medium.upOrSmall(options, stick))
        QSKIP(qPrintable(medium.why));
    const QString out = medium.out;
    if (options.isEmpty()) {
        // The pages the layers' files take, from an export elsewhere: room is left for the work folder's
        // marker and the first layer, with a page to spare, and not for the second layer.
        QTemporaryDir elsewhere;
        QCOMPARE(f.model->exportData(1, 0, elsewhere.path(), false, 3857), QString());
        const auto pages = [&elsewhere](const QString& layer) {
            qint64 taken = 0;
            for (const QFileInfo& file : QDir(elsewhere.path()).entryInfoList(QDir::Files)) {
                if (QRegularExpression(layer + "\\.[a-z]+$").match(file.fileName()).hasMatch())
                    taken += (file.size() + 4095) / 4096 * 4096;
            }
            return taken;
        };
        const qint64 room = pages("_nodi") + 2 * 4096;
        QVERIFY2(pages("_tratte") > 2 * 4096, qPrintable(QString::number(pages("_tratte"))));
        struct statvfs free = {};
        QVERIFY(::statvfs(QFile::encodeName(stick.path()).constData(), &free) == 0);
        QFile filler(stick.path() + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const qint64 fill = qint64(free.f_bavail) * qint64(free.f_frsize) - room;
        const QByteArray block(64 * 1024, 'f');
        for (qint64 written = 0; written < fill; written += block.size())
            QVERIFY(filler.write(block.constData(), qMin<qint64>(block.size(), fill - written)) > 0);
        QVERIFY(filler.flush());
    }

    testutils::LogCapture log;
    QCOMPARE(f.model->exportData(1, 0, out, false, 3857), QString("OPEN_FAILED"));
    QVERIFY2(log.all().contains(reason), qPrintable(log.all()));
    QCOMPARE(tree(out), QStringList());
}

void TstExportDurableOnMounts::subFolderMadeMeanwhile_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("subfolder");
    QTest::newRow("the project's sub-folder") << 0 << true;
    QTest::newRow("the photo folder") << 2 << false;
}

// Another export makes the sub-folder just after this one found none: it serves this export as well.
void TstExportDurableOnMounts::subFolderMadeMeanwhile()
{
    QFETCH(int, format);
    QFETCH(bool, subfolder);
    const QString name = subfolder ? ExportNames::safeFileName("Rilievo & <Città> nord") : QString("DCIM");
    Medium medium;
    if (!medium.up({"--made-after-look", "/out/" + name}))
        QSKIP(qPrintable(medium.why));

    testutils::LogCapture log;
    QCOMPARE(f.model->exportData(format, 0, medium.out, subfolder, 3857), QString());
    QVERIFY2(medium.mount.calls().contains("made after the look /out/" + name),
             qPrintable(medium.mount.calls().join('\n')));
    QCOMPARE(QDir(medium.out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{name});
    if (format == 0)
        QCOMPARE(
            QDir(medium.out + "/" + name).entryList(QDir::Files).filter(exportfixture::baseName()).size(), 1);
    else
        QCOMPARE(f.model->exportPhotoFolder, QDir(medium.out).absoluteFilePath(name));
}

void TstExportDurableOnMounts::folderLockHeldByAnother_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("shapefiles") << 1;
    QTest::newRow("the photos of a download job") << 2;
}

// On a file system that can neither rename without replacing nor make links, the export's moves take
// the folder's lock. Another holds it all along: the export tries each of the ways the folder refuses
// once, waits for the lock once, before its first move (no move waits for it again), moves its files
// without it and says so once, whatever the number of its files.
void TstExportDurableOnMounts::folderLockHeldByAnother()
{
    QFETCH(int, format);
    Medium medium;
    if (!medium.up({"--no-rename2", "--no-links"}))
        QSKIP(qPrintable(medium.why));
    QString folder = medium.out;
    QStringList expected = exportfixture::expectedParts(1);
    if (format == 2) {
        QCOMPARE(f.model->exportData(2, 0, medium.out, false, 3857), QString());
        folder = medium.out + "/DCIM";
        expected.clear();
        for (int i = 1; i <= 5; ++i) {
            QVERIFY(writeFile(medium.work.filePath(QString("IMG_%1.jpg").arg(i)), photoBytes(1024, i)));
            QVERIFY(
                f.model->copyPhotoToDest(nodePhoto(i, medium.work.filePath(QString("IMG_%1.jpg").arg(i)))));
            expected << photoName(i);
        }
    }
    const int holder = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(holder >= 0);
    const auto released = qScopeGuard([holder] { ::close(holder); });
    QVERIFY(::flock(holder, LOCK_EX | LOCK_NB) == 0);
    const int callsBefore = medium.mount.calls().size();

    testutils::LogCapture log;
    if (format == 2)
        QVERIFY(f.model->placePhotoCopies());
    else
        QCOMPARE(f.model->exportData(1, 0, medium.out, false, 3857), QString());
    const QStringList said = log.lines().filter("the folder's lock for moves is held by another");
    QVERIFY2(said.size() == 1, qPrintable(log.all()));
    QStringList placed;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        placed << (format == 2 ? name : name.mid(exportfixture::baseName().match(name).capturedLength()));
    placed.sort();
    expected.sort();
    QCOMPARE(placed, expected);

    const QStringList calls = medium.mount.calls().mid(callsBefore);
    const QString shown = QString(folder).replace(medium.mount.path(), QString());
    const QString staged = QRegularExpression::escape(shown) + "/\\.vindo-partial-[^/]+/[^/ ]+ ";
    QCOMPARE(calls.filter(QRegularExpression("^refused rename2 " + staged)).size(), 1);
    QCOMPARE(calls.filter(QRegularExpression("^refused link " + staged)).size(), 1);
    // The folder is opened for its lock after the first move was refused, and never between two moves.
    const QRegularExpression move("^rename " + staged + ".*");
    const int firstRefused = calls.indexOf(QRegularExpression("^refused link .*"));
    const int firstMove = calls.indexOf(move);
    const int lastMove = calls.lastIndexOf(move);
    QVERIFY2(firstRefused >= 0 && firstMove > firstRefused && lastMove > firstMove,
             qPrintable(calls.join('\n')));
    const QString opened = "opendir " + shown;
    QVERIFY2(calls.mid(firstRefused, firstMove - firstRefused).contains(opened),
             qPrintable(calls.join('\n')));
    QVERIFY2(!calls.mid(firstMove, lastMove - firstMove).contains(opened), qPrintable(calls.join('\n')));
}

// Run "fuse": the rows on file systems mounted for the test alone.
KPX_TEST_MAIN_WITH_RUN(TstExportDurable, "fuse", TstExportDurableOnMounts)

#include "tst_exportdurable.moc"
