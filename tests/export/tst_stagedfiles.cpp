// The work folders of exports: the clean-up before an export removes only a work folder of this user's
// left by an export that was killed, never a folder of the user's, of another user's nor one of an
// export still running, and goes no deeper into it than an export writes, with few descriptors; a work
// folder swapped for another between its making and its opening is never written into; where the mount
// decides every mode and owner, work folders serve and leftovers go as anywhere else; a commit whose
// files are gone fails and puts nothing under a final name, and the writers report it; a name that is
// not one file's gets no path; a work folder that cannot be marked, or in which no file can be made,
// says why and goes; on a full stick every writer fails with the system's own reason and leaves nothing.

#include "ExportNames.h"
#include "FileSizeLimit.h"
#include "FuseMounts.h"
#include "HoldingChild.h"
#include "KmlWriter.h"
#include "LogCapture.h"
#include "OrdinaryUser.h"
#include "ShapefileLayer.h"
#include "StagedFiles.h"
#include "TestLimit.h"
#include "TestUtils.h"
#include "XlsxSheet.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Called after each folder made, with the folder it was made in and its name, until it answers true:
// the moment between a work folder's making and its opening, held still for the test.
std::function<bool(int, const char*)> afterFolderMade;

// A file system that decides what its entries show, as FAT, exFAT and NTFS mounts and shares without
// user mapping do: while set, every folder made and every file made new is given this mode (or keeps
// the one asked for, at -1), files their own mode when one is set, and this owner (or keep the user's,
// at -1). Where it decides modes, it answers a change of mode without making it.
struct Look
{
    int mode = -1;
    int fileMode = -1;
    int owner = -1;
};
Look fixedLook;
bool lookFixed = false;
// The folders made while the look is fixed.
int foldersMade = 0;

bool givingLook = false;

void giveLook(int at, const char* name, int fd)
{
    if (!lookFixed)
        return;
    givingLook = true;
    const int mode = fd >= 0 && fixedLook.fileMode >= 0 ? fixedLook.fileMode : fixedLook.mode;
    if (mode >= 0)
        fd >= 0 ? ::fchmod(fd, mode_t(mode)) : ::fchmodat(at, name, mode_t(mode), 0);
    if (fixedLook.owner >= 0) {
        const uid_t owner = uid_t(fixedLook.owner);
        fd >= 0 ? ::fchown(fd, owner, gid_t(owner))
                : ::fchownat(at, name, owner, gid_t(owner), AT_SYMLINK_NOFOLLOW);
    }
    givingLook = false;
}

// While set, no file can be made anywhere, as on a file system whose table of files is full.
bool refuseNewFiles = false;
// Called after each file made new, with the folder it was made in and its name.
std::function<void(int, const char*)> afterFileMade;

// The most descriptors this process held at once while counted: each opening is counted after it.
bool countingDescriptors = false;
int mostDescriptors = 0;

// While set, every file system answers this kind (statfs's f_type), as the kernel's FAT, exFAT or ext4
// would answer.
quint64 pretendedKind = 0;

} // namespace

extern "C" int fstatfs(int fd, struct statfs* buffer)
{
    using Fstatfs = int (*)(int, struct statfs*);
    static const Fstatfs system = reinterpret_cast<Fstatfs>(::dlsym(RTLD_NEXT, "fstatfs"));
    const int answered = system(fd, buffer);
    if (answered == 0 && pretendedKind != 0)
        buffer->f_type = decltype(buffer->f_type)(pretendedKind);
    return answered;
}

extern "C" int fstatfs64(int fd, struct statfs64* buffer)
{
    using Fstatfs64 = int (*)(int, struct statfs64*);
    static const Fstatfs64 system = reinterpret_cast<Fstatfs64>(::dlsym(RTLD_NEXT, "fstatfs64"));
    const int answered = system(fd, buffer);
    if (answered == 0 && pretendedKind != 0)
        buffer->f_type = decltype(buffer->f_type)(pretendedKind);
    return answered;
}

extern "C" int mkdirat(int at, const char* name, mode_t mode)
{
    using Mkdirat = int (*)(int, const char*, mode_t);
    static const Mkdirat system = reinterpret_cast<Mkdirat>(::dlsym(RTLD_NEXT, "mkdirat"));
    const int made = system(at, name, mode);
    if (made == 0) {
        foldersMade += lookFixed;
        giveLook(at, name, -1);
        if (afterFolderMade && afterFolderMade(at, name))
            afterFolderMade = nullptr;
    }
    return made;
}

namespace {
// Called once, right before the next lock is tried: the moment between a work folder's opening and its
// locking, held still for the test.
std::function<void()> beforeNextLock;
} // namespace

extern "C" int flock(int fd, int operation)
{
    using Flock = int (*)(int, int);
    static const Flock system = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    if (beforeNextLock) {
        const auto hook = std::move(beforeNextLock);
        beforeNextLock = nullptr;
        hook();
    }
    return system(fd, operation);
}

extern "C" int fchmod(int fd, mode_t mode)
{
    using Fchmod = int (*)(int, mode_t);
    static const Fchmod system = reinterpret_cast<Fchmod>(::dlsym(RTLD_NEXT, "fchmod"));
    if (lookFixed && (fixedLook.mode >= 0 || fixedLook.fileMode >= 0) && !givingLook)
        return 0;
    return system(fd, mode);
}

namespace {
// Called before each rename that must not replace, with the folder and name it goes to: the moment
// another export takes a name between this one's look and its move.
std::function<void(int, const char*)> beforeNewName;
} // namespace

extern "C" int renameat2(int from, const char* name, int to, const char* newName, unsigned int flags)
{
    using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);
    static const Renameat2 system = reinterpret_cast<Renameat2>(::dlsym(RTLD_NEXT, "renameat2"));
    if (beforeNewName && flags != 0)
        beforeNewName(to, newName);
    return system(from, name, to, newName, flags);
}

namespace {
// While set, what brought files to the medium, in order: "syncfs" and "sync" (a flush of a whole file
// system, of all of them), "file flush" and "folder flush" for a file's or a folder's own, and "move" for
// each file moved to its name.
QStringList* flushJournal = nullptr;
// The flushes of the files whose names end so fail with EIO.
QStringList failingFlushes;
// Both are reached by the threads a commit flushes on.
QMutex flushesMutex;
} // namespace

extern "C" int syncfs(int fd)
{
    using Syncfs = int (*)(int);
    static const Syncfs system = reinterpret_cast<Syncfs>(::dlsym(RTLD_NEXT, "syncfs"));
    {
        QMutexLocker locked(&flushesMutex);
        if (flushJournal)
            *flushJournal << "syncfs";
    }
    return system(fd);
}

extern "C" void sync()
{
    using Sync = void (*)();
    static const Sync system = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "sync"));
    {
        QMutexLocker locked(&flushesMutex);
        if (flushJournal)
            *flushJournal << "sync";
    }
    system();
}

namespace {
// A file's or folder's own flush, logged and failed as the test asks.
int ownFlush(int fd, int (*system)(int))
{
    struct stat st = {};
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    const QString name = QFile::symLinkTarget(QString("/proc/self/fd/%1").arg(fd));
    {
        QMutexLocker locked(&flushesMutex);
        if (flushJournal)
            *flushJournal << (folder ? "folder flush" : "file flush");
        if (!folder && std::any_of(failingFlushes.begin(), failingFlushes.end(),
                                   [&name](const QString& end) { return name.endsWith(end); })) {
            errno = EIO;
            return -1;
        }
    }
    return system(fd);
}
} // namespace

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const Fsync system = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return ownFlush(fd, system);
}

extern "C" int fdatasync(int fd)
{
    using Fdatasync = int (*)(int);
    static const Fdatasync system = reinterpret_cast<Fdatasync>(::dlsym(RTLD_NEXT, "fdatasync"));
    return ownFlush(fd, system);
}

extern "C" int openat(int at, const char* name, int flags, ...)
{
    using Openat = int (*)(int, const char*, int, ...);
    static const Openat system = reinterpret_cast<Openat>(::dlsym(RTLD_NEXT, "openat"));
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    if (refuseNewFiles && (flags & O_CREAT) != 0) {
        errno = ENOSPC;
        return -1;
    }
    const int opened = system(at, name, flags, mode);
    if (opened >= 0 && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
        giveLook(at, name, opened);
        if (afterFileMade)
            afterFileMade(at, name);
    }
    if (countingDescriptors)
        mostDescriptors = std::max(mostDescriptors, testutils::openDescriptors());
    return opened;
}

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every entry under `folder` with the contents of its files, links named and not followed.
QStringList tree(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString entry = QDir(folder).relativeFilePath(info.filePath());
        if (info.isSymLink()) {
            entry += " -> " + info.symLinkTarget();
        } else if (info.isFile()) {
            QFile file(info.filePath());
            entry += " = " + (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : "?");
        }
        out << entry;
    }
    out.sort();
    return out;
}

// The work folders of `folder`.
QStringList workFolders(const QString& folder)
{
    return QDir(folder).entryList({StagedFiles::prefix() + "*"},
                                  QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
}

// What an export killed in `folder` leaves: its work folder, holding a file half written.
bool killedExport(const QString& folder)
{
    killedchild::Child child;
    return holdingchild::start(child, folder, "cv-wo_2020-06-23_14-05-09.kml") && child.killAt(0) &&
           workFolders(folder).size() == 1;
}

// A chain of `depth` folders, each named by `length` letters, in the folder `top`: made through
// handles, as its path is far longer than any path the system takes.
bool makeChain(const QString& top, int depth, int length)
{
    const QByteArray name(length, 'd');
    int at = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth && at >= 0; ++level) {
        const int below = ::mkdirat(at, name.constData(), 0700) == 0
                              ? ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : -1;
        ::close(at);
        at = below;
    }
    if (at < 0)
        return false;
    ::close(at);
    return true;
}

// Another user, for what only root can make: a folder of someone else's.
constexpr uid_t kOtherUser = 65534;

// What is made while this lives shows `look`, as on a file system that decides it.
class LookGiven
{
public:
    explicit LookGiven(const Look& look)
    {
        fixedLook = look;
        lookFixed = true;
        foldersMade = 0;
    }
    ~LookGiven() { lookFixed = false; }
    LookGiven(const LookGiven&) = delete;
    LookGiven& operator=(const LookGiven&) = delete;
};

// Writes into `out` what `writer` names, as an export does: a "KML document", a "workbook", or a
// shapefile "layer". True when it says its files are in place; `files` gets their names.
bool writeExport(const QString& writer, const QString& out, QStringList& files)
{
    const QString stem = "cv-wo_2020-06-23_14-05-09";
    if (writer == "KML document") {
        files = QStringList{stem + ".kml"};
        KmlWriter kml(out + "/" + files.first(), stem);
        if (!kml.open())
            return false;
        kml.writeHeader("Rilievo", QDateTime(QDate(2020, 6, 23), QTime(14, 5, 9)), QByteArray());
        return kml.finish();
    }
    if (writer == "workbook") {
        files = QStringList{stem + ".xlsx"};
        XlsxSheet sheet(out + "/" + files.first(), stem);
        sheet.text(0, 0, "Tratta", nullptr);
        return sheet.close();
    }
    files.clear();
    for (const char* extension : {".cpg", ".dbf", ".prj", ".shp", ".shx"})
        files << stem + "_nodi" + extension;
    StagedFiles staged(out, stem);
    if (!staged.open())
        return false;
    ShapefileLayer layer;
    const QVector<ShapefileLayer::Field> fields{{"code", ShapefileLayer::FieldType::Text, 20, 0}};
    if (!layer.create(staged, stem + "_nodi", ShapefileLayer::ShapeType::Point, fields, "LOCAL_CS[\"x\"]") ||
        !layer.addPoint(1, 2))
        return false;
    layer.setText(0, "N1");
    if (!layer.close())
        return false;
    staged.keep(stem + "_nodi");
    return staged.commit();
}

} // namespace

class TstStagedFiles : public QObject
{
    Q_OBJECT

private slots:
    void cleanUp_data();
    void cleanUp();
    void commitWithFilesGone_data();
    void commitWithFilesGone();
    void writerWithWorkFolderGone_data();
    void writerWithWorkFolderGone();
    void workFolderReplacedByLink_data();
    void workFolderReplacedByLink();
    void workFolderSwappedBeforeOpening_data();
    void workFolderSwappedBeforeOpening();
    void mountDecidesLooks_data();
    void mountDecidesLooks();
    void namesOutsideTheWorkFolder_data();
    void namesOutsideTheWorkFolder();
    void workFolderNotMarked();
    void noFileCanBeMade_data();
    void noFileCanBeMade();
    void writersOnAFullStick_data();
    void writersOnAFullStick();
    void cleanUpMeetsAWorkFolderJustMade_data();
    void cleanUpMeetsAWorkFolderJustMade();
    void deepLeftover();
    void nameTakenWhileMoving_data();
    void nameTakenWhileMoving();
    void leftoversWithAnotherUsersLinks_data();
    void leftoversWithAnotherUsersLinks();
    void takenNamesNumberedAfterTheBaseName_data();
    void takenNamesNumberedAfterTheBaseName();
    void copiesAsOneSet_data();
    void copiesAsOneSet();
    void photoSetFlushedCopyByCopy_data();
    void photoSetFlushedCopyByCopy();
    void dropFolder();
    void cleanupTestCase() { ntfs.reset(); }

private:
    // Removes what a test left that is too deep for a path.
    static bool removeDeep(const QString& folder)
    {
        return QProcess::execute("rm", {"-rf", "--", folder}) == 0;
    }

    // A new folder on NTFS through ntfs-3g, mounted once for every row that asks; empty, with `why`,
    // where none can be mounted.
    QString newFolderOnNtfs(QString* why)
    {
        if (!ntfs) {
            ntfs.reset(new NtfsVolume);
            if (!ntfs->work.isValid() || !ntfs->mount.mount(fusemounts::Kind::Ntfs, ntfs->work.path(), why)) {
                ntfsMissing = *why;
                return QString();
            }
        }
        if (!ntfsMissing.isEmpty()) {
            *why = ntfsMissing;
            return QString();
        }
        const QString folder = QDir(ntfs->mount.path()).filePath(QString::number(++ntfsFolders));
        return QDir().mkpath(folder) ? folder : QString();
    }

    struct NtfsVolume
    {
        QTemporaryDir work;
        fusemounts::Mount mount;
    };
    std::unique_ptr<NtfsVolume> ntfs;
    QString ntfsMissing;
    int ntfsFolders = 0;
};

void TstStagedFiles::cleanUp_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("removed");
    QTest::newRow("the user's own folder with the prefix") << "user's folder" << false;
    QTest::newRow("a project sub-folder with the prefix, holding exports") << "project folder" << false;
    QTest::newRow("the work folder of a killed export") << "killed export" << true;
    QTest::newRow("the work folder of an export running in this process") << "running export" << false;
    QTest::newRow("a link with the prefix to a killed export's work folder") << "link" << false;
    QTest::newRow("a killed export's work folder holding a link to the user's folder")
        << "killed export holding a link" << true;
    QTest::newRow("a killed export's work folder holding folders a few levels deep")
        << "killed export holding folders" << true;
    // Killed while it made its folder or removed it: empty, without the marker.
    QTest::newRow("an empty work folder a killed export left unmarked") << "killed export, emptied" << true;
    QTest::newRow("the user's own empty folder with the prefix, others may enter")
        << "user's empty folder" << false;
    QTest::newRow("the user's own private folder with the prefix, holding their notes")
        << "user's private folder" << false;
    // Killed while the folder judgement looked at the folder just made: its file is all there is.
    QTest::newRow("a work folder holding only the folder judgement's file") << "killed judgement" << true;
    QTest::newRow("a killed export's work folder that others may enter") << "open to others" << false;
    QTest::newRow("a killed export's work folder of another user's") << "another user's" << false;
    // Where the mount decides what every entry shows, the leftover shows what a new one would.
    QTest::newRow("a killed export's work folder where every entry shows 0755")
        << "killed export, every entry 0755" << true;
    QTest::newRow("a killed export's work folder on a share that shows one owner for all")
        << "killed export, one owner" << true;
    QTest::newRow("a killed export's work folder on a share that shows one owner for all, in a folder "
                  "others may write")
        << "killed export, one owner, open folder" << true;
}

void TstStagedFiles::cleanUp()
{
    QFETCH(QString, entry);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath("out");
    const QString elsewhere = dir.filePath("elsewhere");
    QVERIFY(QDir().mkpath(target));
    QVERIFY(QDir().mkpath(elsewhere));
    const QString prefix = StagedFiles::prefix();

    std::unique_ptr<StagedFiles> running;
    Look look;
    if (entry == "user's folder") {
        const QString notes = QDir(target).filePath(prefix + "notes");
        QVERIFY(QDir().mkpath(notes + "/2020"));
        QVERIFY(writeFile(notes + "/todo.txt", "pozzetto da riaprire\n"));
        QVERIFY(writeFile(notes + "/2020/giugno.txt", "rilievo\n"));
    } else if (entry == "user's empty folder") {
        const QByteArray empty = QFile::encodeName(QDir(target).filePath(prefix + "vuota"));
        QVERIFY(::mkdir(empty.constData(), 0755) == 0 && ::chmod(empty.constData(), 0755) == 0);
    } else if (entry == "user's private folder") {
        const QString notes = QDir(target).filePath(prefix + "aaaaaa");
        QVERIFY(QDir().mkpath(notes));
        QVERIFY(::chmod(QFile::encodeName(notes).constData(), 0700) == 0);
        QVERIFY(writeFile(notes + "/todo.txt", "pozzetto da riaprire\n"));
    } else if (entry == "killed judgement") {
        const QString work = QDir(target).filePath(prefix + "aaaaaa");
        QVERIFY(QDir().mkpath(work));
        QVERIFY(::chmod(QFile::encodeName(work).constData(), 0700) == 0);
        QVERIFY(writeFile(work + "/.vindo-probe-bbbbbb", ""));
    } else if (entry == "killed export, emptied") {
        QVERIFY(killedExport(target));
        QDir work(QDir(target).filePath(workFolders(target).first()));
        for (const QString& name : work.entryList(QDir::Files | QDir::Hidden))
            QVERIFY(work.remove(name));
    } else if (entry == "project folder") {
        // A project described so is exported into a sub-folder of that name.
        const QString project = QDir(target).filePath(prefix + "Rilievo_nord");
        QVERIFY(QDir().mkpath(project));
        QVERIFY(writeFile(project + "/cv-wo_2020-06-23_14-05-09.kml", "<kml/>\n"));
        QVERIFY(writeFile(project + "/cv-wo_2020-06-23_14-05-09_nodi.shp", "shp"));
    } else if (entry == "killed export") {
        QVERIFY(killedExport(target));
    } else if (entry == "running export") {
        // Another screen of the same process, half way through its export.
        running.reset(new StagedFiles(target));
        QVERIFY(running->open());
        QVERIFY(writeFile(running->path("running.kml"), "<kml/>\n"));
    } else if (entry == "link") {
        QVERIFY(killedExport(elsewhere));
        QVERIFY(QFile::link(QDir(elsewhere).filePath(workFolders(elsewhere).first()),
                            QDir(target).filePath(prefix + "link")));
    } else if (entry == "killed export holding a link") {
        QVERIFY(QDir().mkpath(elsewhere + "/2020"));
        QVERIFY(writeFile(elsewhere + "/rilievo.txt", "pozzetto\n"));
        QVERIFY(writeFile(elsewhere + "/2020/giugno.txt", "rilievo\n"));
        QVERIFY(killedExport(target));
        QVERIFY(QFile::link(elsewhere, QDir(target).filePath(workFolders(target).first() + "/foto")));
    } else if (entry == "killed export holding folders") {
        QVERIFY(killedExport(target));
        const QString work = QDir(target).filePath(workFolders(target).first());
        QVERIFY(QDir().mkpath(work + "/DCIM/2020/giugno"));
        QVERIFY(writeFile(work + "/DCIM/2020/giugno/n_P1.jpg", "jpeg"));
    } else if (entry.startsWith("killed export, ")) {
        QVERIFY(killedExport(target));
        const QByteArray work = QFile::encodeName(QDir(target).filePath(workFolders(target).first()));
        if (entry.endsWith("0755")) {
            look.mode = 0755;
            QVERIFY(::chmod(work.constData(), 0755) == 0);
        } else {
            if (::geteuid() != 0)
                QSKIP("a share's owner for all needs root to be shown");
            look.owner = int(kOtherUser);
            const QByteArray folder = QFile::encodeName(target);
            QVERIFY(::chown(work.constData(), kOtherUser, kOtherUser) == 0);
            QVERIFY(::chown(folder.constData(), kOtherUser, kOtherUser) == 0);
            QVERIFY(::chmod(folder.constData(), entry.endsWith("open folder") ? 0777 : 0755) == 0);
        }
    } else if (entry == "open to others" || entry == "another user's") {
        // Marked and held by nobody, but not as this user's exports make them.
        QVERIFY(killedExport(target));
        const QByteArray work = QFile::encodeName(QDir(target).filePath(workFolders(target).first()));
        if (entry == "open to others") {
            QVERIFY(::chmod(work.constData(), 0755) == 0);
        } else {
            if (::geteuid() != 0)
                QSKIP("a folder of another user's needs root to be made");
            QVERIFY(::chown(work.constData(), kOtherUser, kOtherUser) == 0);
        }
    }
    const QStringList before = tree(dir.path());
    const QStringList elsewhereBefore = tree(elsewhere);
    QVERIFY(!before.isEmpty());

    testutils::LogCapture log;
    {
        const LookGiven given(look);
        StagedFiles::removeLeftovers(target);
    }

    if (removed) {
        QCOMPARE(tree(target), QStringList());
        // A link inside goes as a link: what it points at stays whole.
        QCOMPARE(tree(elsewhere), elsewhereBefore);
    } else {
        QCOMPARE(tree(dir.path()), before);
    }
    if (running) {
        QVERIFY(running->commit());
        QCOMPARE(tree(target), QStringList{"running.kml = <kml/>\n"});
    }
}

void TstStagedFiles::commitWithFilesGone_data()
{
    QTest::addColumn<QString>("gone");
    QTest::addColumn<bool>("committed");
    QTest::newRow("nothing gone") << "" << true;
    QTest::newRow("the work folder removed from outside") << "work folder" << false;
    QTest::newRow("a file written and removed") << "b.kml" << false;
}

void TstStagedFiles::commitWithFilesGone()
{
    QFETCH(QString, gone);
    QFETCH(bool, committed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        StagedFiles staged(dir.path());
        QVERIFY(staged.open());
        QVERIFY(writeFile(staged.path("a.kml"), "a"));
        const QString b = staged.path("b.kml");
        QVERIFY(writeFile(b, "b"));
        if (gone == "work folder")
            QVERIFY(QDir(dir.filePath(workFolders(dir.path()).value(0))).removeRecursively());
        else if (!gone.isEmpty())
            QVERIFY(QFile::remove(dir.filePath(workFolders(dir.path()).value(0) + "/" + gone)));
        QCOMPARE(staged.commit(), committed);
    }
    // Whole or nothing, and no work folder left.
    const QStringList whole{"a.kml = a", "b.kml = b"};
    QCOMPARE(tree(dir.path()), committed ? whole : QStringList());
}

void TstStagedFiles::writerWithWorkFolderGone_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("KML document") << "cv-wo_2020-06-23_14-05-09.kml";
    QTest::newRow("workbook") << "cv-wo_2020-06-23_14-05-09_certperv.xlsx";
}

void TstStagedFiles::writerWithWorkFolderGone()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    // The work folder is removed from outside half way, as an export's clean-up once did to another's.
    const auto removeWorkFolder = [&] {
        const QStringList folders = workFolders(dir.path());
        return folders.size() == 1 && QDir(dir.filePath(folders.first())).removeRecursively();
    };
    bool written = true;
    if (name.endsWith(".kml")) {
        KmlWriter kml(path);
        QVERIFY(kml.open());
        kml.writeHeader("Rilievo", QDateTime(QDate(2020, 6, 23), QTime(14, 5, 9)), QByteArray());
        kml.beginFolder("Nodi");
        kml.writePoint(1, "node-style", "N1", 12.496366, 41.902782, nullptr, 0);
        kml.endFolder();
        QVERIFY(removeWorkFolder());
        written = kml.finish();
    } else {
        XlsxSheet sheet(path);
        sheet.text(0, 0, "Tratta", nullptr);
        QVERIFY(removeWorkFolder());
        written = sheet.close();
    }
    QVERIFY(!written);
    QCOMPARE(tree(dir.path()), QStringList());
}

void TstStagedFiles::workFolderReplacedByLink_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("KML document") << "kml";
    QTest::newRow("workbook") << "xlsx";
    QTest::newRow("files committed") << "commit";
    QTest::newRow("export abandoned") << "abandon";
}

// Half way through an export, whoever can write the export folder moves its work folder away and
// puts a link to a folder of the user's under its name. The export fails, and neither its clean-up
// nor its commit touches the user's folder or moves anything found through the link.
void TstStagedFiles::workFolderReplacedByLink()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath("out");
    const QString user = dir.filePath("user");
    const QString away = dir.filePath("away");
    QVERIFY(QDir().mkpath(out));
    QVERIFY(QDir().mkpath(user + "/2020"));
    QVERIFY(QDir().mkpath(away));
    QVERIFY(writeFile(user + "/rilievo.txt", "pozzetto\n"));
    QVERIFY(writeFile(user + "/2020/giugno.txt", "rilievo\n"));
    QVERIFY(writeFile(user + "/cv-wo_2020-06-23_14-05-09.kml", "the user's own\n"));
    const QStringList userBefore = tree(user);
    QString linked;
    const auto replaceWorkFolder = [&] {
        const QStringList folders = workFolders(out);
        if (folders.size() != 1)
            return false;
        linked = QDir(out).filePath(folders.first());
        return QDir().rename(linked, away + "/moved") && QFile::link(user, linked);
    };

    bool written = true;
    const QString path =
        QDir(out).filePath("cv-wo_2020-06-23_14-05-09." + QString(how == "xlsx" ? "xlsx" : "kml"));
    if (how == "kml") {
        KmlWriter kml(path);
        QVERIFY(kml.open());
        kml.writeHeader("Rilievo", QDateTime(QDate(2020, 6, 23), QTime(14, 5, 9)), QByteArray());
        QVERIFY(replaceWorkFolder());
        kml.beginFolder("Nodi");
        kml.writePoint(1, "node-style", "N1", 12.496366, 41.902782, nullptr, 0);
        kml.endFolder();
        written = kml.finish();
    } else if (how == "xlsx") {
        XlsxSheet sheet(path);
        sheet.text(0, 0, "Tratta", nullptr);
        QVERIFY(replaceWorkFolder());
        written = sheet.close();
    } else {
        StagedFiles staged(out);
        QVERIFY(staged.open());
        QVERIFY(writeFile(staged.path("cv-wo_2020-06-23_14-05-09.kml"), "<kml/>\n"));
        QVERIFY(replaceWorkFolder());
        QVERIFY(writeFile(staged.path("cv-wo_2020-06-23_14-05-09.txt"), "written after\n"));
        written = how == "commit" ? staged.commit() : false;
    }
    QVERIFY(!written);
    QCOMPARE(tree(user), userBefore);
    // The link is not the export's to remove; nothing reached the export folder.
    QCOMPARE(tree(out), QStringList{QFileInfo(linked).fileName() + " -> " + user});
    // The files were written into, and removed from, the folder the export made, wherever it went.
    QCOMPARE(tree(away), QStringList{"moved"});
}

void TstStagedFiles::workFolderSwappedBeforeOpening_data()
{
    QTest::addColumn<QString>("swapped"); // the folder renamed over the work folder just made
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("ntfs"); // on NTFS through ntfs-3g, else on this test's own file system
    // Holding links to the user's file, or empty, for them to be put in once the export writes there;
    // the last is swapped again for any folder made in it.
    for (bool ntfs : {false, true}) {
        for (const char* swapped : {"another user's", "this user's, open to others", "this user's, not empty",
                                    "another user's, empty", "this user's, open to others, empty",
                                    "another user's, empty, and so is a folder made in it"}) {
            for (const char* writer : {"KML document", "workbook", "layer"})
                QTest::newRow(qPrintable(QString(swapped) + ", " + writer + (ntfs ? ", on NTFS" : "")))
                    << QString(swapped) << QString(writer) << ntfs;
        }
    }
}

// Whoever may write the export folder renames a folder of theirs over a work folder between its making
// and its opening: a folder holding links named like the export's files to a private file of the
// user's, or an empty one to put them in later. Where modes and owners are kept, the export writes into
// a folder of its own all the same (another name), and neither the user's file nor the folder put in its
// way is touched. Whatever is made in that folder to learn what this user's folders show there is the
// attacker's to swap as well. On NTFS through ntfs-3g every folder shows the same and links can be made:
// an empty folder swapped in cannot be told from the one made, and links are put in it once the export
// marks it as its own. No file of the export is then made where a link stands: the export fails, no
// link is written through, and the folder, taken for the export's own, goes with what it holds.
void TstStagedFiles::workFolderSwappedBeforeOpening()
{
    QFETCH(QString, swapped);
    QFETCH(QString, writer);
    QFETCH(bool, ntfs);
    if (swapped.startsWith("another user's") && ::geteuid() != 0)
        QSKIP("a folder of another user's needs root to be made");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString base = dir.path();
    if (ntfs) {
        QString why;
        base = newFolderOnNtfs(&why);
        if (base.isEmpty())
            QSKIP(qPrintable(why));
    }
    const QString out = base + "/out";
    const QString trap = base + "/trap";
    const QString again = base + "/again";
    const QString secret = dir.filePath("private.txt");
    QVERIFY(QDir().mkpath(out));
    QVERIFY(QDir().mkpath(trap));
    QVERIFY(QDir().mkpath(again));
    QVERIFY(writeFile(secret, "the user's private notes\n"));
    QVERIFY(::chmod(QFile::encodeName(secret).constData(), 0600) == 0);
    const QString stem = "cv-wo_2020-06-23_14-05-09";
    const QStringList exportNames{stem + ".kml", stem + ".xlsx", stem + "_nodi.shp", stem + "_nodi.dbf",
                                  stem + "_nodi.shx"};
    const bool empty = swapped.contains(", empty");
    if (!empty) {
        for (const QString& name : exportNames)
            QVERIFY(QFile::link(secret, trap + "/" + name));
    }
    const QByteArray trapName = QFile::encodeName(trap);
    const QByteArray againName = QFile::encodeName(again);
    if (swapped.startsWith("another user's")) {
        for (const QByteArray& folder : {trapName, againName}) {
            QVERIFY(::chmod(folder.constData(), 0777) == 0);
            QVERIFY(::lchown(folder.constData(), kOtherUser, kOtherUser) == 0);
        }
    } else {
        QVERIFY(::chmod(trapName.constData(), swapped.contains("open to others") ? 0777 : 0700) == 0);
    }
    struct stat trapSeen = {};
    QVERIFY(::stat(trapName.constData(), &trapSeen) == 0);
    const auto isTrap = [&trapSeen](int at) {
        struct stat where = {};
        return ::fstat(at, &where) == 0 && where.st_ino == trapSeen.st_ino && where.st_dev == trapSeen.st_dev;
    };
    const QStringList trapBefore = tree(trap);
    const QStringList secretBefore = tree(dir.path()).filter("private.txt =");
    QString swappedName;
    afterFolderMade = [&](int at, const char* name) {
        if (swappedName.isEmpty()) {
            swappedName = QFile::decodeName(name);
            if (::renameat(AT_FDCWD, trapName.constData(), at, name) != 0)
                swappedName = "not swapped";
            return !swapped.endsWith("made in it");
        }
        // A folder made in the folder swapped in.
        if (!isTrap(at))
            return false;
        ::renameat(AT_FDCWD, againName.constData(), at, name);
        return true;
    };
    // Once the export has marked the folder as its own, links to the user's file under its files' names.
    int planted = 0;
    afterFileMade = [&](int at, const char* name) {
        if (!empty || std::strcmp(name, ".vindo-export") != 0 || !isTrap(at))
            return;
        for (const QString& file : exportNames)
            planted += ::symlinkat(QFile::encodeName(secret).constData(), at, QFile::encodeName(file)) == 0;
    };

    QStringList files;
    const bool written = writeExport(writer, out, files);
    afterFolderMade = nullptr;
    afterFileMade = nullptr;
    QVERIFY2(!swappedName.isEmpty() && swappedName != "not swapped", "no folder was swapped in");

    QCOMPARE(tree(dir.path()).filter("private.txt ="), secretBefore);
    if (ntfs && empty) {
        QCOMPARE(planted, exportNames.size());
        QVERIFY(!written);
        QCOMPARE(tree(out), QStringList());
        return;
    }
    QCOMPARE(planted, 0);
    // The swapped folder is left as it was, under the name it was given.
    const QStringList left = tree(out + "/" + swappedName);
    QCOMPARE(left, trapBefore);
    // The export's own files, whole, and nothing else of its own.
    QVERIFY(written);
    QStringList placed = QDir(out).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(placed, files);
    QCOMPARE(workFolders(out), QStringList{swappedName});
}

void TstStagedFiles::mountDecidesLooks_data()
{
    QTest::addColumn<int>("mode");       // what every new entry shows; -1: the mode asked for
    QTest::addColumn<int>("fileMode");   // what a new file shows, when not `mode`
    QTest::addColumn<bool>("oneOwner");  // every entry shows another user as its owner
    QTest::addColumn<int>("folderMode"); // the export folder's
    QTest::addColumn<QString>("writer");
    const struct
    {
        const char* name;
        int mode;
        int fileMode;
        bool oneOwner;
        int folderMode;
    } systems[] = {
        {"every entry 0755, as exFAT with umask=022", 0755, -1, false, 0755},
        {"every entry 0777, as exFAT with umask=000 or NTFS", 0777, -1, false, 0777},
        {"folders 0755, files 0600, as FAT with dmask=022 and fmask=177", 0755, 0600, false, 0755},
        {"modes kept, one owner for all, as a share without user mapping", -1, -1, true, 0755},
        {"modes kept, one owner for all, in an export folder others may write", -1, -1, true, 0777},
    };
    for (const auto& system : systems) {
        for (const char* writer : {"KML document", "workbook", "layer"}) {
            QTest::newRow(qPrintable(QString(system.name) + ", " + writer))
                << system.mode << system.fileMode << system.oneOwner << system.folderMode << QString(writer);
        }
    }
}

// Where the mount decides what every entry shows, a work folder made for its owner only shows what
// any other does, and serves all the same: each export puts exactly its files in place, twice into the
// same folder (the second under names of its own), and leaves no work folder. On a share that shows one owner
// for every user and keeps modes, a folder renamed over the work folder by anyone writing as that owner could
// not be told from it, in an export folder others may write as in one only that owner may: the export's files
// are made new by the export itself, so nothing put in such a folder is ever written through, and the export
// goes as anywhere else.
void TstStagedFiles::mountDecidesLooks()
{
    QFETCH(int, mode);
    QFETCH(int, fileMode);
    QFETCH(bool, oneOwner);
    QFETCH(int, folderMode);
    QFETCH(QString, writer);
    if (oneOwner && ::geteuid() != 0)
        QSKIP("a share's owner for all needs root to be shown");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    const QByteArray outName = QFile::encodeName(out);
    QVERIFY(::chmod(outName.constData(), mode_t(folderMode)) == 0);
    if (oneOwner)
        QVERIFY(::chown(outName.constData(), kOtherUser, kOtherUser) == 0);
    Look look;
    look.mode = mode;
    look.fileMode = fileMode;
    look.owner = oneOwner ? int(kOtherUser) : -1;

    for (int run = 1; run <= 2; ++run) {
        testutils::LogCapture log;
        QStringList files;
        bool written = false;
        int made = 0;
        {
            const LookGiven given(look);
            written = writeExport(writer, out, files);
            made = foldersMade;
        }
        QVERIFY2(written, qPrintable(QString("run %1: %2").arg(run).arg(log.all())));
        QCOMPARE(made, 1);
        QCOMPARE(workFolders(out), QStringList());
        // The second, whose names the first took, under names of its own.
        QStringList expected = files;
        for (const QString& name : files) {
            if (run == 2)
                expected << ExportNames::numbered(name, "cv-wo_2020-06-23_14-05-09", 2);
        }
        expected.sort();
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 expected);
    }
}

void TstStagedFiles::namesOutsideTheWorkFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("the work folder itself") << ".";
    QTest::newRow("the folder above") << "..";
    QTest::newRow("a file beside the work folder") << "../cv-wo_2020-06-23_14-05-09.kml";
    QTest::newRow("a file in a folder below") << "DCIM/cv-wo_2020-06-23_14-05-09.kml";
    QTest::newRow("a Windows path") << "DCIM\\cv-wo_2020-06-23_14-05-09.kml";
    QTest::newRow("the marker") << ".vindo-export";
}

// A writer is given paths only for names of one file in the work folder, in every build: any other
// name gets no path, with a warning, and the export goes on with its own files alone.
void TstStagedFiles::namesOutsideTheWorkFolder()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    StagedFiles staged(dir.path());
    QVERIFY(staged.open());
    testutils::LogCapture log;
    QCOMPARE(staged.path(name), QString());
    QFile file;
    QVERIFY(!staged.file(name, file));
    QVERIFY2(log.all().count("StagedFiles: no path for") == 2, qPrintable(log.all()));
    QVERIFY(writeFile(staged.path("a.kml"), "a"));
    QVERIFY(staged.commit());
    QCOMPARE(tree(dir.path()), QStringList{"a.kml = a"});
}

void TstStagedFiles::cleanUpMeetsAWorkFolderJustMade_data()
{
    QTest::addColumn<bool>("opened"); // whether the export opened its folder before the clean-up came
    QTest::newRow("made, not opened yet") << false;
    QTest::newRow("opened, not locked yet") << true;
}

// Another export's clean-up comes to a work folder just made, still empty and unmarked, and removes it:
// the export then writes into a folder of another name, whole, and nothing is left.
void TstStagedFiles::cleanUpMeetsAWorkFolderJustMade()
{
    QFETCH(bool, opened);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    int cleanUps = 0;
    const auto cleanUp = [&] {
        const QStringList found = workFolders(out);
        StagedFiles::removeLeftovers(out);
        cleanUps += found.size() == 1 && workFolders(out).isEmpty();
    };
    if (opened) {
        beforeNextLock = cleanUp;
    } else {
        afterFolderMade = [&](int, const char*) {
            cleanUp();
            return true;
        };
    }
    {
        StagedFiles staged(out);
        QVERIFY(staged.open());
        beforeNextLock = nullptr;
        afterFolderMade = nullptr;
        QVERIFY(writeFile(staged.path("cv-wo_2020-06-23_14-05-09.kml"), "<kml/>\n"));
        QVERIFY(staged.commit());
    }
    QCOMPARE(cleanUps, 1);
    QCOMPARE(tree(out), QStringList{"cv-wo_2020-06-23_14-05-09.kml = <kml/>\n"});
}

// A work folder whose marker cannot be written, as on a full disk: the export fails, the log says why,
// and nothing is left.
void TstStagedFiles::workFolderNotMarked()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    testutils::LogCapture log;
    bool opened = true;
    {
        const exporttest::FileSizeLimit full(0);
        StagedFiles staged(dir.path());
        opened = staged.open();
    }
    QVERIFY(!opened);
    QVERIFY2(log.all().contains(QRegularExpression("the work folder cannot be marked \"[^\"]+: [^\"]+\"")),
             qPrintable(log.all()));
    QCOMPARE(tree(dir.path()), QStringList());
}

void TstStagedFiles::noFileCanBeMade_data()
{
    QTest::addColumn<int>("mode"); // what every new entry shows; -1: modes kept
    QTest::newRow("modes kept") << -1;
    QTest::newRow("every entry 0755, as exFAT with umask=022") << 0755;
}

// A file system whose table of files is full takes a folder but no file: the work folder just made is
// of no use, the export fails with the system's reason, and the folder goes.
void TstStagedFiles::noFileCanBeMade()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    testutils::LogCapture log;
    bool opened = true;
    {
        Look look;
        look.mode = mode;
        const LookGiven given(look);
        refuseNewFiles = true;
        const auto allowed = qScopeGuard([] { refuseNewFiles = false; });
        StagedFiles staged(dir.path());
        opened = staged.open();
    }
    QVERIFY(!opened);
    QVERIFY2(log.all().contains("No space left on device"), qPrintable(log.all()));
    QCOMPARE(tree(dir.path()), QStringList());
}

void TstStagedFiles::writersOnAFullStick_data()
{
    QTest::addColumn<QString>("writer");
    for (const char* writer : {"KML document", "workbook", "layer", "photo copy"})
        QTest::newRow(writer) << QString(writer);
}

// A stick with less room left than an export takes: every writer fails, the log gives the system's own
// reason, and nothing is left on the stick.
void TstStagedFiles::writersOnAFullStick()
{
    QFETCH(QString, writer);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    fusemounts::Mount stick;
    QString why;
    if (!stick.mount(fusemounts::Kind::SmallTmpfs, work.filePath("stick"), &why))
        QSKIP(qPrintable(why));
    const QString out = stick.path() + "/out";
    QVERIFY(QDir().mkpath(out));
    // All but 128 KiB taken by a file of the user's, far less than each export below writes.
    {
        struct statvfs room = {};
        QVERIFY(::statvfs(QFile::encodeName(stick.path()).constData(), &room) == 0);
        const qint64 left = qint64(room.f_bavail) * qint64(room.f_frsize) - 128 * 1024;
        QFile filler(stick.path() + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'f');
        for (qint64 written = 0; written < left; written += block.size())
            QVERIFY(filler.write(block.constData(), qMin<qint64>(block.size(), left - written)) > 0);
    }
    // Bytes that no compression shrinks.
    QByteArray noise(1 << 20, Qt::Uninitialized);
    QRandomGenerator random(20200623);
    for (char& c : noise)
        c = char(random.bounded(256));
    const QString stem = "cv-wo_2020-06-23_14-05-09";

    testutils::LogCapture log;
    bool written = true;
    if (writer == "KML document") {
        KmlWriter kml(out + "/" + stem + ".kml");
        QVERIFY(kml.open());
        kml.writeHeader("Rilievo", QDateTime(QDate(2020, 6, 23), QTime(14, 5, 9)), QByteArray());
        kml.beginFolder("Nodi");
        const KmlWriter::Data data[] = {{"nome", QString(500, QChar('x'))}};
        for (int i = 0; i < 5000; ++i)
            kml.writePoint(i, "s", "N", 12.5, 41.9, data, 1);
        kml.endFolder();
        written = kml.finish();
    } else if (writer == "workbook") {
        XlsxSheet sheet(out + "/" + stem + ".xlsx");
        for (int row = 0; row < 4096; ++row)
            sheet.text(row, 0, QString::fromLatin1(noise.mid(row * 256, 256).toBase64()), nullptr);
        written = sheet.close();
    } else if (writer == "layer") {
        StagedFiles staged(out);
        QVERIFY(staged.open());
        ShapefileLayer layer;
        const QVector<ShapefileLayer::Field> fields{{"code", ShapefileLayer::FieldType::Text, 255, 0}};
        QVERIFY(layer.create(staged, stem + "_nodi", ShapefileLayer::ShapeType::Point, fields,
                             "LOCAL_CS[\"x\"]"));
        for (int i = 0; i < 8000 && layer.addPoint(i, i); ++i)
            layer.setText(0, QString("N%1").arg(i));
        written = layer.close();
        if (written)
            staged.keep(stem + "_nodi");
        written = written && staged.commit();
    } else {
        const QString photo = work.filePath("IMG_1.jpg");
        QVERIFY(writeFile(photo, noise));
        StagedFiles staged(out);
        QVERIFY(staged.open());
        written = staged.copyFile(photo, "nodi_N1_P1.jpg") && staged.commit(StagedFiles::Taken::LeftAsFound);
    }
    QVERIFY(!written);
    QVERIFY2(log.all().contains("No space left on device"), qPrintable(log.all()));
    QCOMPARE(tree(out), QStringList());
}

// A marked leftover holding a chain of folders far deeper than an export writes, each with a long
// name: the clean-up removes what an export wrote, leaves the chain with a warning, and holds a few
// folders and names at a time, whatever the depth.
void TstStagedFiles::deepLeftover()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Far too deep for a removal by paths.
    dir.setAutoRemove(false);
    const std::unique_ptr<QTemporaryDir, void (*)(QTemporaryDir*)> removed(
        &dir, [](QTemporaryDir* made) { removeDeep(made->path()); });
    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    QVERIFY(killedExport(out));
    const QString work = out + "/" + workFolders(out).first();
    constexpr int kDepth = 3000;
    constexpr int kNameLength = 200;
    QVERIFY(makeChain(work, kDepth, kNameLength));

    QElapsedTimer timer;
    QString logged;
    qint64 peakGrowth = -1;
    int descriptorsBefore = -1;
    {
        testutils::LogCapture log;
        const testutils::PeakMemory peak;
        descriptorsBefore = testutils::openDescriptors();
        mostDescriptors = descriptorsBefore;
        countingDescriptors = true;
        timer.start();
        StagedFiles::removeLeftovers(out);
        countingDescriptors = false;
        peakGrowth = peak.growthKb();
        logged = log.all();
    }
    const qint64 elapsed = timer.elapsed();
    const int descriptorsHeld = mostDescriptors - descriptorsBefore;
    qInfo("clean-up of a chain of %d folders of %d letters: %lld ms, peak growth %lld KB, %d descriptors "
          "more at most",
          kDepth, kNameLength, elapsed, peakGrowth, descriptorsHeld);

    QVERIFY2(peakGrowth >= 0 && peakGrowth < 64 * 1024, qPrintable(QString::number(peakGrowth) + " KB"));
    // The folders it is in, their lock and marker, and one reading a level of the few it goes down.
    QVERIFY2(descriptorsBefore > 0 && descriptorsHeld <= 24, qPrintable(QString::number(descriptorsHeld)));
    QVERIFY2(logged.contains("StagedFiles: folders more than"), qPrintable(logged));
    // The half-written file went; the chain and the marker stay.
    const QStringList left = QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left, (QStringList{".vindo-export", QString(kNameLength, 'd')}));
}

void TstStagedFiles::nameTakenWhileMoving_data()
{
    QTest::addColumn<QString>("taken"); // the name another export takes once this one has looked
    QTest::newRow("the first file's") << "cv-wo_2020-06-23_14-05-09_nodi.dbf";
    QTest::newRow("a file's after some were moved") << "cv-wo_2020-06-23_14-05-09_nodi.shx";
    QTest::newRow("the last file's") << "cv-wo_2020-06-23_14-05-09_nodi.shp";
}

// Another export of the same second takes one of this export's names after this one found them all
// free: what this one moved goes back, its files all take the next number, and the other's file stays
// as it was.
void TstStagedFiles::nameTakenWhileMoving()
{
    QFETCH(QString, taken);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = "cv-wo_2020-06-23_14-05-09";
    const QString stem = base + "_nodi";
    QStringList files;
    for (const char* extension : {".dbf", ".prj", ".shp", ".shx"})
        files << stem + extension;
    bool committed = false;
    {
        StagedFiles staged(dir.path(), base);
        QVERIFY(staged.open());
        for (const QString& name : files)
            QVERIFY(writeFile(staged.path(name), name.toUtf8()));
        beforeNewName = [&](int at, const char* name) {
            if (taken != name)
                return;
            beforeNewName = nullptr;
            const int made = ::openat(at, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (made >= 0 && ::write(made, "another export's\n", 17) == 17)
                ::close(made);
        };
        committed = staged.commit();
        beforeNewName = nullptr;
    }
    QVERIFY(committed);
    QStringList expected{taken + " = another export's\n"};
    for (const QString& name : files)
        expected << ExportNames::numbered(name, base, 2) + " = " + name;
    expected.sort();
    QCOMPARE(tree(dir.path()), expected);
}

void TstStagedFiles::leftoversWithAnotherUsersLinks_data()
{
    QTest::addColumn<QString>("left"); // what an export killed there left, or a folder of the user's
    QTest::addColumn<bool>("removed");
    QTest::newRow("an export's work folder, marked, with its file") << "marked" << true;
    QTest::newRow("an export's work folder, its marker replaced by a link") << "marker replaced" << true;
    QTest::newRow("an empty work folder, unmarked") << "empty" << true;
    QTest::newRow("a work folder holding only the folder judgement's file") << "judgement" << true;
    QTest::newRow("the user's folder with the prefix, holding their file") << "user's folder" << false;
}

// On NTFS mounted by root through ntfs-3g every local user may write everywhere, and another user plants
// links in what an export killed there left: to a folder of the user's, and under the names an export
// writes. The next clean-up removes every work folder the program made, the links as links, whatever
// they point at staying whole; a folder of the user's with the prefix stays as it is.
void TstStagedFiles::leftoversWithAnotherUsersLinks()
{
    QFETCH(QString, left);
    QFETCH(bool, removed);
    if (::geteuid() != 0)
        QSKIP("another user's links need root to be planted");
    if (QStandardPaths::findExecutable("setpriv").isEmpty())
        QSKIP("no setpriv (scripts/install-deps.sh installs util-linux)");
    QString why;
    const QString base = newFolderOnNtfs(&why);
    if (base.isEmpty())
        QSKIP(qPrintable(why));
    // The way to the volume open to them, as to a stick's.
    QVERIFY(::chmod(QFile::encodeName(ntfs->work.path()).constData(), 0711) == 0);
    const QString out = base + "/out";
    const QString user = base + "/user";
    QVERIFY(QDir().mkpath(out));
    QVERIFY(QDir().mkpath(user + "/2020"));
    QVERIFY(writeFile(user + "/rilievo.txt", "pozzetto\n"));
    QVERIFY(writeFile(user + "/2020/giugno.txt", "rilievo\n"));
    const QStringList userBefore = tree(user);

    QString work;
    if (left == "marked" || left == "marker replaced" || left == "empty") {
        QVERIFY(killedExport(out));
        work = out + "/" + workFolders(out).first();
        if (left == "empty") {
            QDir folder(work);
            for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
                QVERIFY(folder.remove(name));
        }
        if (left == "marker replaced")
            QVERIFY(QFile::remove(work + "/.vindo-export"));
    } else {
        work = out + "/" + StagedFiles::prefix() + (left == "judgement" ? "aaaaaa" : "Rilievo");
        QVERIFY(QDir().mkpath(work));
        QVERIFY(writeFile(work + (left == "judgement" ? "/.vindo-probe-bbbbbb" : "/todo.txt"),
                          left == "judgement" ? "" : "riaprire\n"));
    }
    // Planted by another user.
    QStringList links{user + "=foto", "/dev/null=cv-wo_2020-06-23_14-05-10.kml"};
    if (left == "marker replaced")
        links << user + "=.vindo-export";
    for (const QString& link : qAsConst(links)) {
        const QStringList parts = link.split('=');
        QProcess planting;
        planting.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "ln", "-s",
                                   parts.at(0), work + "/" + parts.at(1)});
        QVERIFY(planting.waitForFinished(testutils::untilTestLimit));
        QVERIFY2(planting.exitCode() == 0, qPrintable(planting.readAllStandardError()));
    }
    const QStringList before = tree(out);

    StagedFiles::removeLeftovers(out);

    QCOMPARE(tree(out), removed ? QStringList() : before);
    QCOMPARE(tree(user), userBefore);
}

void TstStagedFiles::takenNamesNumberedAfterTheBaseName_data()
{
    QTest::addColumn<QString>("base");
    QTest::newRow("the export's base name") << "cv-wo_2020-06-23_14-05-09";
    QTest::newRow("a base name whose time is written otherwise") << "cv-wo_20200623T140509";
    QTest::newRow("a base name without a time") << "Rilievo nord";
}

// The files of an export whose names are taken take the number after the base name their export gives
// them, whatever its form: nothing is read back out of their names.
void TstStagedFiles::takenNamesNumberedAfterTheBaseName()
{
    QFETCH(QString, base);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(base + ".kml"), "the first export's\n"));
    bool committed = false;
    {
        StagedFiles staged(dir.path(), base);
        QVERIFY(staged.open());
        QVERIFY(writeFile(staged.path(base + ".kml"), "the second export's\n"));
        QVERIFY(writeFile(staged.path(base + "_certperv.xlsx"), "its workbook\n"));
        committed = staged.commit();
    }
    QVERIFY(committed);
    QStringList expected{base + ".kml = the first export's\n", base + "_2.kml = the second export's\n",
                         base + "_2_certperv.xlsx = its workbook\n"};
    expected.sort();
    QCOMPARE(tree(dir.path()), expected);
}

void TstStagedFiles::copiesAsOneSet_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<quint64>("kind");      // what its file system answers to be (statfs's f_type); 0: itself
    QTest::addColumn<QString>("meanwhile"); // what happens to the second copy before the commit
    QTest::addColumn<bool>("leftOut");      // the second copy is left out alone, and the commit says so
    constexpr quint64 itself = 0;
    constexpr quint64 ext4 = 0xEF53;
    constexpr quint64 vfat = 0x4D44;
    constexpr quint64 exfat = 0x2011BAB0;
    QTest::newRow("1,100 copies") << 1100 << itself << "" << false;
    QTest::newRow("a copy's name taken in the folder") << 3 << itself << "taken" << false;
    QTest::newRow("a copy cut short in the work folder once complete") << 3 << itself << "cut short" << true;
    QTest::newRow("a copy removed from the work folder once complete") << 3 << itself << "removed" << true;
    QTest::newRow("ext4, a copy replaced in the work folder once complete")
        << 3 << ext4 << "replaced" << true;
    QTest::newRow("ext4, a copy replaced by one of its bytes and times") << 3 << ext4 << "renumbered" << true;
    QTest::newRow("vfat, a copy read in again under another number") << 3 << vfat << "renumbered" << false;
    QTest::newRow("exFAT, a copy read in again under another number") << 3 << exfat << "renumbered" << false;
    QTest::newRow("vfat, a copy replaced by one of its size written at another time")
        << 3 << vfat << "replaced" << true;
}

// The copies of a photo job are one set: each complete and on the medium as it is copied, its handles let
// go, so the set holds a few descriptors whatever the number of its copies. The commit places each under
// its name, never over anything (a name taken meanwhile keeps what has it). A copy no longer the file the
// set made (gone, cut short, replaced) is left out alone, named, and the others placed; on the kernel's
// FAT and exFAT, which give a file read in again a new number, a copy is known by its size and time.
void TstStagedFiles::copiesAsOneSet()
{
    QFETCH(int, copies);
    QFETCH(quint64, kind);
    QFETCH(QString, meanwhile);
    QFETCH(bool, leftOut);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString camera = dir.filePath("camera");
    const QString out = dir.filePath("DCIM");
    QVERIFY(QDir().mkpath(camera));
    QVERIFY(QDir().mkpath(out));
    const auto name = [](int i) { return QString("nodi_N1_P%1.jpg").arg(i); };
    QStringList expected;
    for (int i = 1; i <= copies; ++i) {
        QVERIFY(writeFile(QString("%1/IMG_%2.jpg").arg(camera).arg(i), QString("photo %1").arg(i).toUtf8()));
        expected << name(i) + QString(" = photo %1").arg(i);
    }
    const int before = testutils::openDescriptors();
    int most = before;
    bool placed = false;
    QStringList named{"not told"};
    {
        pretendedKind = kind;
        const auto pretended = qScopeGuard([] { pretendedKind = 0; });
        StagedFiles staged(out);
        QVERIFY(staged.open());
        for (int i = 1; i <= copies; ++i) {
            QVERIFY(staged.copyFile(QString("%1/IMG_%2.jpg").arg(camera).arg(i), name(i)));
            most = std::max(most, testutils::openDescriptors());
        }
        // Copied once: a second copy under its name is refused.
        QVERIFY(!staged.copyFile(QString("%1/IMG_1.jpg").arg(camera), name(1)));
        const QString work = QDir(out).filePath(workFolders(out).value(0));
        const QByteArray second = QFile::encodeName(work + "/" + name(2));
        struct stat copied = {};
        QVERIFY(::stat(second.constData(), &copied) == 0);
        // Another file under its name, of its size: with its bytes and times, or written an hour before.
        if (meanwhile == "replaced" || meanwhile == "renumbered") {
            const QByteArray other = QFile::encodeName(work + "/other");
            QVERIFY(writeFile(work + "/other", meanwhile == "replaced" ? "planted" : "photo 2"));
            struct timespec times[2] = {copied.st_atim, copied.st_mtim};
            if (meanwhile == "replaced")
                times[1].tv_sec -= 3600;
            QVERIFY(::utimensat(AT_FDCWD, other.constData(), times, 0) == 0);
            QVERIFY(::rename(other.constData(), second.constData()) == 0);
        } else if (meanwhile == "cut short") {
            QVERIFY(::truncate(second.constData(), 3) == 0);
        } else if (meanwhile == "removed") {
            QVERIFY(::unlink(second.constData()) == 0);
        } else if (meanwhile == "taken") {
            QVERIFY(writeFile(QDir(out).filePath(name(2)), "the folder's own"));
            expected[1] = name(2) + " = the folder's own";
        }
        testutils::LogCapture log;
        placed = staged.commit(StagedFiles::Taken::LeftAsFound, &named);
        QVERIFY2(!leftOut || log.all().contains(name(2)), qPrintable(log.all()));
    }
    QCOMPARE(placed, !leftOut);
    QCOMPARE(named, leftOut ? QStringList{name(2)} : QStringList());
    QVERIFY2(before > 0 && most - before <= 8, qPrintable(QString("%1 descriptors more").arg(most - before)));
    if (leftOut)
        expected.removeAt(1);
    expected.sort();
    QCOMPARE(tree(out), expected);
}

void TstStagedFiles::photoSetFlushedCopyByCopy_data()
{
    QTest::addColumn<quint64>("kind");
    QTest::addColumn<QStringList>("failures"); // the copies whose flush fails
    QTest::addColumn<QStringList>("journal");
    const QStringList flushes{"file flush", "file flush", "file flush"};
    const QStringList placed = flushes + QStringList{"move", "move", "move", "folder flush"};
    QTest::newRow("ext4") << quint64(0xEF53) << QStringList() << placed;
    QTest::newRow("vfat") << quint64(0x4D44) << QStringList() << placed;
    QTest::newRow("exFAT") << quint64(0x2011BAB0) << QStringList() << placed;
    QTest::newRow("FUSE") << quint64(0x65735546) << QStringList() << placed;
    QTest::newRow("ext4, the second copy's flush failing")
        << quint64(0xEF53) << QStringList{"nodi_N1_P2.jpg"}
        << flushes + QStringList{"move", "move", "folder flush"};
}

// Each copy of a photo set reaches the medium by its own flush, which waits for its writes alone and
// tells whether one failed, before any copy takes its name, and the folder is flushed after the moves:
// never a flush of the whole file system, which would wait for everything another program left unwritten
// there (a download, a backup). A copy whose flush fails is left out alone and named.
void TstStagedFiles::photoSetFlushedCopyByCopy()
{
    QFETCH(quint64, kind);
    QFETCH(QStringList, failures);
    QFETCH(QStringList, journal);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath("DCIM");
    QVERIFY(QDir().mkpath(out));
    QStringList expected;
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(writeFile(dir.filePath(QString("IMG_%1.jpg").arg(i)), QString("photo %1").arg(i).toUtf8()));
        if (!failures.contains(QString("nodi_N1_P%1.jpg").arg(i)))
            expected << QString("nodi_N1_P%1.jpg = photo %1").arg(i);
    }
    QStringList flushes;
    QStringList leftOut;
    bool placed = false;
    {
        pretendedKind = kind;
        beforeNewName = [&flushes](int, const char*) { flushes << "move"; };
        const auto pretended = qScopeGuard([] {
            pretendedKind = 0;
            failingFlushes.clear();
            flushJournal = nullptr;
            beforeNewName = nullptr;
        });
        StagedFiles staged(out);
        QVERIFY(staged.open());
        for (int i = 1; i <= 3; ++i)
            QVERIFY(staged.copyFile(dir.filePath(QString("IMG_%1.jpg").arg(i)),
                                    QString("nodi_N1_P%1.jpg").arg(i)));
        testutils::LogCapture log;
        failingFlushes = failures;
        flushJournal = &flushes;
        placed = staged.commit(StagedFiles::Taken::LeftAsFound, &leftOut);
        flushJournal = nullptr;
        QCOMPARE(log.all().contains(QString::fromLocal8Bit(std::strerror(EIO))), !failures.isEmpty());
    }
    QCOMPARE(placed, failures.isEmpty());
    QCOMPARE(leftOut, failures);
    QCOMPARE(flushes, journal);
    QCOMPARE(tree(out), expected);
}

// A folder that an ordinary user may enter and write but not read (a drop folder, mode 0333): an export's
// files are staged in it and placed as anywhere else, and its flush is left out with a warning that says
// why.
void TstStagedFiles::dropFolder()
{
    // As root every folder can be read: the export runs as an ordinary user.
    const QString why = testutils::noOrdinaryUser();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString drop = dir.filePath("consegne");
    const QString name = "cv-wo_2020-06-23_14-05-09.kml";
    QVERIFY(QDir().mkpath(drop));
    const QByteArray dropName = QFile::encodeName(drop);
    QVERIFY(::chmod(dropName.constData(), 0333) == 0);

    // The child stages the file, says it holds it, and commits at once.
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    testutils::startAsOrdinaryUser(child, QCoreApplication::applicationFilePath(),
                                   {"--child", "hold", drop, name});
    QVERIFY(child.waitForStarted(testutils::untilTestLimit));
    child.write("commit\n");
    child.closeWriteChannel();
    const bool ended = child.waitForFinished(testutils::untilTestLimit);
    const QString log = QString::fromLocal8Bit(child.readAll());
    QVERIFY(::chmod(dropName.constData(), 0755) == 0);

    QVERIFY2(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QString("exit %1: %2").arg(child.exitCode()).arg(log)));
    QVERIFY2(log.contains("cannot be flushed, as it cannot be opened") &&
                 log.contains(QString::fromLocal8Bit(std::strerror(EACCES))),
             qPrintable(log));
    QCOMPARE(tree(drop), QStringList{name + " = " + QString::fromUtf8(holdingchild::content(name))});
}

HOLDINGCHILD_TEST_MAIN(TstStagedFiles)

#include "tst_stagedfiles.moc"
