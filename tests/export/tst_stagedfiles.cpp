// The work folders of exports: the clean-up before an export removes only a work folder left by an
// export that was killed, never a folder of the user's nor one of an export still running; a commit
// whose files are gone fails and puts nothing under a final name, and the writers report it.

#include "HoldingChild.h"
#include "KmlWriter.h"
#include "StagedFiles.h"
#include "XlsxSheet.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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

HOLDINGCHILD_TEST_MAIN(TstStagedFiles)

#include "tst_stagedfiles.moc"
