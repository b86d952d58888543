// The work folders of exports: the clean-up before an export removes only a work folder of this user's
// left by an export that was killed, never a folder of the user's, of another user's nor one of an
// export still running, and goes no deeper into it than an export writes; a work folder swapped for
// another between its making and its opening is never written into; a commit whose files are gone
// fails and puts nothing under a final name, and the writers report it.

#include "HoldingChild.h"
#include "KmlWriter.h"
#include "LogCapture.h"
#include "StagedFiles.h"
#include "XlsxSheet.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Called once, right after the next folder is made, with the folder it was made in and its name: the
// moment between a work folder's making and its opening, held still for the test.
std::function<void(int, const char*)> afterNextFolderMade;

} // namespace

extern "C" int mkdirat(int at, const char* name, mode_t mode)
{
    using Mkdirat = int (*)(int, const char*, mode_t);
    static const Mkdirat system = reinterpret_cast<Mkdirat>(::dlsym(RTLD_NEXT, "mkdirat"));
    const int made = system(at, name, mode);
    if (made == 0 && afterNextFolderMade) {
        const auto hook = std::move(afterNextFolderMade);
        afterNextFolderMade = nullptr;
        hook(at, name);
    }
    return made;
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

// A figure of this process's status in KB ("VmHWM:").
qint64 statusKb(const QByteArray& key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Another user, for what only root can make: a folder of someone else's.
constexpr uid_t kOtherUser = 65534;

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
    void deepLeftover();

private:
    // Removes what a test left that is too deep for a path.
    static bool removeDeep(const QString& folder)
    {
        return QProcess::execute("rm", {"-rf", "--", folder}) == 0;
    }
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
    QTest::newRow("a killed export's work folder that others may enter") << "open to others" << false;
    QTest::newRow("a killed export's work folder of another user's") << "another user's" << false;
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
    if (entry == "user's folder") {
        const QString notes = QDir(target).filePath(prefix + "notes");
        QVERIFY(QDir().mkpath(notes + "/2020"));
        QVERIFY(writeFile(notes + "/todo.txt", "pozzetto da riaprire\n"));
        QVERIFY(writeFile(notes + "/2020/giugno.txt", "rilievo\n"));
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

    StagedFiles::removeLeftovers(target);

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
            QVERIFY(QFile::remove(QFileInfo(b).absoluteDir().filePath(gone)));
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
    for (const QString& swapped :
         {"another user's", "this user's, open to others", "this user's, not empty"}) {
        for (const QString& writer : {"KML document", "workbook", "layer"})
            QTest::newRow(qPrintable(swapped + ", " + writer)) << swapped << writer;
    }
}

// Whoever may write the export folder renames a folder of theirs over a work folder between its making
// and its opening, a folder holding links named like the export's files to a private file of the
// user's. The export writes into a folder of its own all the same (another name), and neither the
// user's file nor the folder put in its way is touched.
void TstStagedFiles::workFolderSwappedBeforeOpening()
{
    QFETCH(QString, swapped);
    QFETCH(QString, writer);
    if (swapped == "another user's" && ::geteuid() != 0)
        QSKIP("a folder of another user's needs root to be made");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath("out");
    const QString trap = dir.filePath("trap");
    const QString secret = dir.filePath("private.txt");
    QVERIFY(QDir().mkpath(out));
    QVERIFY(QDir().mkpath(trap));
    QVERIFY(writeFile(secret, "the user's private notes\n"));
    QVERIFY(::chmod(QFile::encodeName(secret).constData(), 0600) == 0);
    const QString stem = "cv-wo_2020-06-23_14-05-09";
    for (const QString& name :
         {stem + ".kml", stem + ".xlsx", stem + "_nodi.shp", stem + "_nodi.dbf", stem + "_nodi.shx"})
        QVERIFY(QFile::link(secret, trap + "/" + name));
    const QByteArray trapName = QFile::encodeName(trap);
    if (swapped == "another user's") {
        QVERIFY(::chmod(trapName.constData(), 0777) == 0);
        QVERIFY(::lchown(trapName.constData(), kOtherUser, kOtherUser) == 0);
    } else {
        QVERIFY(::chmod(trapName.constData(), swapped.endsWith("open to others") ? 0777 : 0700) == 0);
    }
    const QStringList trapBefore = tree(trap);
    const QStringList secretBefore = tree(dir.path()).filter("private.txt =");
    QString swappedName;
    afterNextFolderMade = [&](int at, const char* name) {
        swappedName = QFile::decodeName(name);
        if (::renameat(AT_FDCWD, trapName.constData(), at, name) != 0)
            swappedName.clear();
    };

    bool written = false;
    QStringList files;
    if (writer == "KML document") {
        KmlWriter kml(out + "/" + stem + ".kml");
        QVERIFY(kml.open());
        kml.writeHeader("Rilievo", QDateTime(QDate(2020, 6, 23), QTime(14, 5, 9)), QByteArray());
        written = kml.finish();
        files << stem + ".kml";
    } else if (writer == "workbook") {
        XlsxSheet sheet(out + "/" + stem + ".xlsx");
        sheet.text(0, 0, "Tratta", nullptr);
        written = sheet.close();
        files << stem + ".xlsx";
    } else {
        StagedFiles staged(out);
        QVERIFY(staged.open());
        const QString layer = staged.layerPath(stem + "_nodi");
        for (const char* extension : {".shp", ".shx", ".dbf"}) {
            QFile file(layer + extension);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(extension) > 0);
            files << stem + "_nodi" + extension;
        }
        staged.keep(stem + "_nodi");
        written = staged.commit();
    }
    afterNextFolderMade = nullptr;
    QVERIFY2(!swappedName.isEmpty(), "no folder was swapped in");

    QCOMPARE(tree(dir.path()).filter("private.txt ="), secretBefore);
    // The swapped folder is left as it was, under the name it was given.
    const QStringList left = tree(out + "/" + swappedName);
    QCOMPARE(left, trapBefore);
    // The export's own files, whole, and nothing else of its own.
    QVERIFY(written);
    files.sort();
    QStringList placed = QDir(out).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(placed, files);
    QCOMPARE(workFolders(out), QStringList{swappedName});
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

    const qint64 peakBefore = statusKb("VmHWM:");
    QElapsedTimer timer;
    QString logged;
    {
        testutils::LogCapture log;
        timer.start();
        StagedFiles::removeLeftovers(out);
        logged = log.all();
    }
    const qint64 elapsed = timer.elapsed();
    const qint64 peakGrowth = statusKb("VmHWM:") - peakBefore;
    qInfo("clean-up of a chain of %d folders of %d letters: %lld ms, peak growth %lld KB", kDepth,
          kNameLength, elapsed, peakGrowth);

    QVERIFY2(peakGrowth < 64 * 1024, qPrintable(QString::number(peakGrowth) + " KB"));
    QVERIFY2(logged.contains("StagedFiles: folders more than"), qPrintable(logged));
    // The half-written file went; the chain and the marker stay.
    const QStringList left = QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left, (QStringList{".vindo-export", QString(kNameLength, 'd')}));
}

HOLDINGCHILD_TEST_MAIN(TstStagedFiles)

#include "tst_stagedfiles.moc"
