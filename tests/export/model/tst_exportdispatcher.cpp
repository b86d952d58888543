// The export dispatcher on the fixture project: destination folder as path or URL, the project
// sub-folder (also in a folder its user may write but not list), the photo folder, the answers for each
// failure, what a killed photo job left removed by any export; the photo names and the photo copy into
// the export's photo folder, also while a new photo export names another.

#include "ExportFixture.h"
#include "KilledChild.h"
#include "OrdinaryUser.h"
#include "PhotoToSend.h"
#include "StagedFiles.h"
#include "TestLimit.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The child: two KML exports of the database in the home folder given into the project's sub-folder of
// the folder given; 0 when both answered success.
int exportChild(const QString& home, const QString& folder)
{
    testutils::useHomeAsTheApplication(home);
    VivIvodo model("VINDO");
    if (!model.openDb())
        return 3;
    for (int run = 1; run <= 2; ++run) {
        const QString result = model.exportData(0, 0, folder, true, 3857);
        if (!result.isEmpty()) {
            std::fprintf(stderr, "export %d answered %s\n", run, qPrintable(result));
            return 1;
        }
    }
    return 0;
}

// The child: a photo export into the folder given (into the project's sub-folder with "sub"), and the
// photo job's copy of `photo`, staged and never placed; then it waits to be killed, as a job killed half
// way through its copies.
int stagedPhotoChild(const QString& home, const QString& folder, bool subfolder, const QString& photo)
{
    testutils::useHomeAsTheApplication(home);
    VivIvodo model("VINDO");
    if (!model.openDb() || !model.exportData(2, 0, folder, subfolder, 3857).isEmpty())
        return 3;
    PhotoToSend item;
    item.tableKind = 0;
    item.photoPath = photo;
    item.ownerCode = "N1";
    item.photoCode = "P1";
    if (!model.copyPhotoToDest(item))
        return 1;
    std::printf("staged\n");
    std::fflush(stdout);
    std::getchar();
    return 0;
}

// Runs the child with `args` as an ordinary user: its exit code, -1 when it did not end; `log` gets what
// it wrote.
int runAsOrdinaryUser(const QStringList& args, QString& log)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    testutils::startAsOrdinaryUser(child, QCoreApplication::applicationFilePath(),
                                   QStringList("--child") + args);
    const bool ended = child.waitForFinished(testutils::untilTestLimit);
    log = QString::fromLocal8Bit(child.readAll());
    return ended && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

} // namespace

class TstExportDispatcher : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;

    static QStringList tree(const QString& folder)
    {
        QStringList entries;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << QDir(folder).relativeFilePath(it.next());
        entries.sort();
        return entries;
    }

    static bool writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

private slots:
    void init()
    {
        QVERIFY(f.setUp());
        QVERIFY(exportfixture::fill(f));
    }
    void cleanup() { f.tearDown(); }

    void destination_data();
    void destination();
    void missingFolder();
    void subfolderReused();
    void subfolderInADropFolder();
    void photoFolder();
    void killedPhotoJobLeftovers_data();
    void killedPhotoJobLeftovers();
    void exportPhotos();
    void copyPhoto_data();
    void copyPhoto();
    void copyPhotoTwiceInOneJob();
    void unplacedCopiesDropped();
    void photoExportDuringAJob();
    void copyPhotoRefusals();
    void defaultPermissions();
};

void TstExportDispatcher::destination_data()
{
    QTest::addColumn<int>("formato");
    QTest::addColumn<bool>("asUrl");
    QTest::addColumn<bool>("subfolder");
    QTest::addColumn<QString>("description"); // empty: no project loaded
    QTest::addColumn<QString>("folder");      // where the files land, relative to the destination
    QTest::addColumn<QStringList>("suffixes");
    QTest::newRow("KML in the folder") << 0 << false << false << "Rilievo zona nord 12"
                                       << "" << QStringList{".kml"};
    QTest::newRow("KML from a folder URL") << 0 << true << false << "Rilievo zona nord 12"
                                           << "" << QStringList{".kml"};
    QTest::newRow("KML in the project sub-folder") << 0 << true << true << "Rilievo zona nord 12"
                                                   << "Rilievo_zona_nord_12" << QStringList{".kml"};
    QTest::newRow("no project") << 0 << false << true << ""
                                << "Non_definito" << QStringList{".kml"};
    QTest::newRow("description with path characters") << 0 << false << true << "Zona 3/4: Città"
                                                      << "Zona_3_4__Città" << QStringList{".kml"};
    QTest::newRow("shapefiles") << 1 << false << true << "Rilievo"
                                << "Rilievo"
                                << QStringList{"_nodi.shp", "_tratte.shp", "_nodi_foto.shp",
                                               "_tratte_foto.shp"};
    QTest::newRow("certificate") << 3 << false << false << "Rilievo"
                                 << "" << QStringList{"_certperv.xlsx"};
    QTest::newRow("format outside the list") << 5 << false << true << "Rilievo"
                                             << "Rilievo" << QStringList();
}

void TstExportDispatcher::destination()
{
    QFETCH(int, formato);
    QFETCH(bool, asUrl);
    QFETCH(bool, subfolder);
    QFETCH(QString, description);
    QFETCH(QString, folder);
    QFETCH(QStringList, suffixes);
    if (description.isEmpty())
        QVERIFY(f.exec("delete from net_reference"));
    else
        QVERIFY(f.exec("update net_reference set descr=?", {description}));
    QTemporaryDir out;
    const QString chosen = asUrl ? QUrl::fromLocalFile(out.path()).toString() : out.path();
    QCOMPARE(f.model->exportData(formato, 0, chosen, subfolder, 3857), QString());

    const QDir target(QDir(out.path()).filePath(folder));
    QVERIFY(target.exists());
    const QStringList files = target.entryList(QDir::Files);
    for (const QString& suffix : suffixes) {
        const QStringList matching = files.filter(QRegularExpression(
            "^cv-wo_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d" + QRegularExpression::escape(suffix) + "$"));
        QVERIFY2(matching.size() == 1, qPrintable(suffix + " in " + files.join(",")));
    }
    if (suffixes.isEmpty())
        QCOMPARE(files, QStringList());
}

void TstExportDispatcher::missingFolder()
{
    QTemporaryDir out;
    const QString missing = out.filePath("cancellata");
    for (int formato = 0; formato <= 4; ++formato) {
        QCOMPARE(f.model->exportData(formato, 0, missing, true, 3857), QString("OUT_NOT_EXIST"));
        QCOMPARE(f.model->exportData(formato, 0, QUrl::fromLocalFile(missing).toString(), true, 3857),
                 QString("OUT_NOT_EXIST"));
    }
    QCOMPARE(tree(out.path()), QStringList());

    // A sub-folder name taken by a file: nothing is written.
    QVERIFY(f.exec("update net_reference set descr='occupato'"));
    QVERIFY(writeFile(out.filePath("occupato"), "x"));
    QCOMPARE(f.model->exportData(0, 0, out.path(), true, 3857), QString("CREATE_SUBDIR"));
    QCOMPARE(tree(out.path()), QStringList{"occupato"});
}

void TstExportDispatcher::subfolderReused()
{
    QVERIFY(f.exec("update net_reference set descr='Rilievo zona nord 12'"));
    QTemporaryDir out;
    QCOMPARE(f.model->exportData(0, 0, out.path(), true, 3857), QString());
    QCOMPARE(f.model->exportData(3, 0, out.path(), true, 3857), QString());
    const QStringList entries = tree(out.path());
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.first(), QString("Rilievo_zona_nord_12"));
    QCOMPARE(entries.filter(QRegularExpression("^Rilievo_zona_nord_12/.*\\.kml$")).size(), 1);
    QCOMPARE(entries.filter(QRegularExpression("^Rilievo_zona_nord_12/.*_certperv\\.xlsx$")).size(), 1);
}

// A drop folder, which its users may enter and write but not list (0333): the project's sub-folder is
// made there, and the folder above it, which cannot be opened, is not flushed. A sub-folder made is no
// failure: the export succeeds, with a warning that says why, and the next one finds the sub-folder.
void TstExportDispatcher::subfolderInADropFolder()
{
    const QString why = testutils::noOrdinaryUser();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(f.exec("update net_reference set descr='Rilievo'"));
    QVERIFY(f.exec("pragma wal_checkpoint(truncate)"));
    QTemporaryDir out;
    const QString drop = out.filePath("consegne");
    QVERIFY(QDir().mkpath(drop));
    const QByteArray dropName = QFile::encodeName(drop);
    QVERIFY(::chmod(dropName.constData(), 0333) == 0);

    QString log;
    const int exitCode = runAsOrdinaryUser({"export", f.home.path(), drop}, log);
    QVERIFY(::chmod(dropName.constData(), 0755) == 0);
    QVERIFY2(exitCode == 0, qPrintable(QString("exit %1: %2").arg(exitCode).arg(log)));
    QVERIFY2(log.contains("cannot be flushed") && log.contains(QString::fromLocal8Bit(std::strerror(EACCES))),
             qPrintable(log));
    QCOMPARE(tree(drop).filter(QRegularExpression("^Rilievo/cv-wo_.*\\.kml$")).size(), 2);
}

void TstExportDispatcher::photoFolder()
{
    QVERIFY(f.exec("update net_reference set descr='Rilievo'"));
    QTemporaryDir out;
    QCOMPARE(f.model->exportPhotoFolder, QString());
    QCOMPARE(f.model->exportData(2, 0, out.path(), false, 3857), QString());
    QCOMPARE(f.model->exportPhotoFolder, QDir(out.path()).absoluteFilePath("DCIM"));
    QCOMPARE(f.model->exportData(2, 0, out.path(), true, 3857), QString());
    QCOMPARE(f.model->exportPhotoFolder, QDir(out.path()).absoluteFilePath("Rilievo/DCIM"));
    // Folders only; no file is written.
    QCOMPARE(tree(out.path()), (QStringList{"DCIM", "Rilievo", "Rilievo/DCIM"}));

    // "DCIM" taken by a file: the photo folder stays as it was.
    QTemporaryDir other;
    QVERIFY(writeFile(other.filePath("DCIM"), "x"));
    QCOMPARE(f.model->exportData(2, 0, other.path(), false, 3857), QString("CREATE_SUBDIR"));
    QCOMPARE(f.model->exportPhotoFolder, QDir(out.path()).absoluteFilePath("Rilievo/DCIM"));
}

void TstExportDispatcher::killedPhotoJobLeftovers_data()
{
    QTest::addColumn<int>("formato");
    QTest::addColumn<bool>("subfolder");
    QTest::newRow("KML") << 0 << false;
    QTest::newRow("KML in the project sub-folder") << 0 << true;
    QTest::newRow("shapefiles") << 1 << false;
    QTest::newRow("certificate") << 3 << false;
}

// A photo job killed half way leaves its copies in a work folder in "DCIM": the next export into the
// folder, of any kind, removes it, not only the next photo export.
void TstExportDispatcher::killedPhotoJobLeftovers()
{
    QFETCH(int, formato);
    QFETCH(bool, subfolder);
    QVERIFY(f.exec("update net_reference set descr='Rilievo'"));
    QTemporaryDir out;
    QTemporaryDir camera;
    const QString photo = camera.filePath("IMG_1.jpg");
    QVERIFY(writeFile(photo, QByteArray(64 * 1024, 'p')));
    const QString dcim = out.filePath(subfolder ? "Rilievo/DCIM" : "DCIM");
    const auto hidden = [&dcim] {
        return QDir(dcim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    {
        killedchild::Child child;
        QVERIFY(child.start({"staged", f.home.path(), out.path(), subfolder ? "sub" : "", photo}, "staged"));
        QVERIFY(child.killAt(0));
    }
    QVERIFY2(hidden().size() == 1 && hidden().first().startsWith(StagedFiles::prefix()),
             qPrintable(hidden().join(',')));

    QCOMPARE(f.model->exportData(formato, 0, out.path(), subfolder, 3857), QString());
    QCOMPARE(hidden(), QStringList());
}

void TstExportDispatcher::exportPhotos()
{
    QStringList expected;
    for (int i = 1; i <= 12; ++i)
        expected << QString("DCIM\\nodi_N1_P%1.jpg").arg(i);
    QCOMPARE(f.model->getExportPhotos("node_photos", "code_node", "N1", "nodi"), expected.join(';'));
    QCOMPARE(f.model->getExportPhotos("segment_photos", "code_segment", "S1", "tratte"),
             QString("DCIM\\tratte_S1_F7.jpg"));
    QCOMPARE(f.model->getExportPhotos("node_photos", "code_node", "N2", "nodi"), QString());
    // Only the photo tables with their own owner column reach the statement.
    QCOMPARE(f.model->getExportPhotos("nodes", "code", "N1", "nodi"), QString());
    QCOMPARE(f.model->getExportPhotos("node_photos", "code_segment", "N1", "nodi"), QString());
    QCOMPARE(f.model->getExportPhotos("node_photos", "code_node=code_node or 1", "N1", "nodi"), QString());
}

void TstExportDispatcher::copyPhoto_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("node photo") << 0 << "N1"
                                << "P1"
                                << "nodi_N1_P1.jpg";
    QTest::newRow("segment photo") << 1 << "S12"
                                   << "F7"
                                   << "tratte_S12_F7.jpg";
    QTest::newRow("other kind") << 2 << "S12"
                                << "F7"
                                << "_S12_F7.jpg";
    QTest::newRow("codes with path characters") << 0 << "../../N1"
                                                << "P/1"
                                                << "nodi_.._.._N1_P_1.jpg";
}

void TstExportDispatcher::copyPhoto()
{
    QFETCH(int, kind);
    QFETCH(QString, owner);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QTemporaryDir out;
    QCOMPARE(f.model->exportData(2, 0, out.path(), false, 3857), QString());
    const QString source = out.filePath("camera.jpg");
    QVERIFY(writeFile(source, "\xFF\xD8\xFF photo"));
    PhotoToSend item;
    item.tableKind = kind;
    item.photoPath = source;
    item.ownerCode = owner;
    item.photoCode = code;
    QVERIFY(f.model->copyPhotoToDest(item));
    QVERIFY(f.model->placePhotoCopies());
    QCOMPARE(tree(out.filePath("DCIM")), QStringList{name});
    QFile copy(out.filePath("DCIM/" + name));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("\xFF\xD8\xFF photo"));
    copy.close();

    // A photo already there is kept as it is.
    QVERIFY(writeFile(source, "another"));
    QVERIFY(f.model->copyPhotoToDest(item));
    QVERIFY(f.model->placePhotoCopies());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("\xFF\xD8\xFF photo"));
}

// A photo copied twice before the job places its copies: the job has it, and keeps its first copy, as
// the folder keeps a photo it has.
void TstExportDispatcher::copyPhotoTwiceInOneJob()
{
    QTemporaryDir out;
    QCOMPARE(f.model->exportData(2, 0, out.path(), false, 3857), QString());
    PhotoToSend item;
    item.tableKind = 0;
    item.photoPath = out.filePath("camera.jpg");
    item.ownerCode = "N1";
    item.photoCode = "P1";
    QVERIFY(writeFile(item.photoPath, "first"));
    QVERIFY(f.model->copyPhotoToDest(item));
    QVERIFY(writeFile(item.photoPath, "second"));
    QVERIFY(f.model->copyPhotoToDest(item));
    QVERIFY(f.model->placePhotoCopies());
    QCOMPARE(tree(out.filePath("DCIM")), QStringList{"nodi_N1_P1.jpg"});
    QFile copy(out.filePath("DCIM/nodi_N1_P1.jpg"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("first"));
}

// The copies of a job that never placed them wait in its work folder, and go with it when a new photo
// export starts, or when the data model goes.
void TstExportDispatcher::unplacedCopiesDropped()
{
    QTemporaryDir out;
    const QString photo = out.filePath("camera.jpg");
    QVERIFY(writeFile(photo, "photo"));
    PhotoToSend item;
    item.tableKind = 0;
    item.photoPath = photo;
    item.ownerCode = "N1";
    item.photoCode = "P1";
    const auto hidden = [&out] {
        return QDir(out.filePath("DCIM")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    for (const char* end : {"a new photo export", "the data model's end"}) {
        QCOMPARE(f.model->exportData(2, 0, out.path(), false, 3857), QString());
        QVERIFY(f.model->copyPhotoToDest(item));
        QVERIFY2(hidden().size() == 1 && hidden().first().startsWith(StagedFiles::prefix()),
                 qPrintable(hidden().join(',')));
        if (QByteArray(end) == "a new photo export") {
            QCOMPARE(f.model->exportData(2, 0, out.path(), false, 3857), QString());
        } else {
            f.tearDown();
            QVERIFY(f.setUp());
        }
        QVERIFY2(hidden().isEmpty(), end);
    }
}

// New photo exports on this thread, into two folders in turn, while a job's steps copy and place photos
// on another, which the photo folder and the staged set allow: no step fails, every photo placed is
// whole, and a set a new export drops leaves nothing behind.
void TstExportDispatcher::photoExportDuringAJob()
{
    constexpr int kPhotos = 4;
    constexpr int kAtLeast = 20; // rounds of the job, and photo exports meanwhile
    QTemporaryDir camera;
    QMap<QString, QByteArray> taken; // the sources by their photo code's end
    for (int i = 1; i <= kPhotos; ++i) {
        taken[QString::number(i)] = QByteArray(16 * 1024, char('a' + i));
        QVERIFY(writeFile(camera.filePath(QString("IMG_%1.jpg").arg(i)), taken[QString::number(i)]));
    }
    QTemporaryDir out;
    const QStringList folders{out.filePath("a"), out.filePath("b")};
    for (const QString& folder : folders)
        QVERIFY(QDir().mkpath(folder));
    QCOMPARE(f.model->exportData(2, 0, folders.first(), false, 3857), QString());

    std::atomic<int> exports{0};
    std::atomic<int> failures{0};
    std::atomic<bool> done{false};
    std::thread job([&] {
        for (int round = 1; round <= kAtLeast || exports < kAtLeast; ++round) {
            for (int i = 1; i <= kPhotos; ++i) {
                PhotoToSend item;
                item.tableKind = 0;
                item.photoPath = camera.filePath(QString("IMG_%1.jpg").arg(i));
                item.ownerCode = "N1";
                item.photoCode = QString("R%1_%2").arg(round).arg(i);
                failures += !f.model->copyPhotoToDest(item);
            }
            failures += !f.model->placePhotoCopies();
        }
        done = true;
    });
    for (int next = 1; !done; ++next) {
        if (!f.model->exportData(2, 0, folders.at(next % 2), false, 3857).isEmpty())
            ++failures;
        ++exports;
    }
    job.join();
    QCOMPARE(failures.load(), 0);

    int placed = 0;
    for (const QString& folder : folders) {
        const QDir dcim(QDir(folder).filePath("DCIM"));
        QCOMPARE(dcim.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 dcim.entryList(QDir::Files));
        for (const QString& name : dcim.entryList(QDir::Files)) {
            const QRegularExpressionMatch photo =
                QRegularExpression("^nodi_N1_R\\d+_(\\d)\\.jpg$").match(name);
            QVERIFY2(photo.hasMatch(), qPrintable(name));
            QFile copy(dcim.filePath(name));
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QVERIFY2(copy.readAll() == taken.value(photo.captured(1)), qPrintable(name));
            ++placed;
        }
    }
    QVERIFY(placed > 0);
}

void TstExportDispatcher::copyPhotoRefusals()
{
    QTemporaryDir out;
    PhotoToSend item;
    item.tableKind = 0;
    item.photoPath = out.filePath("manca.jpg");
    item.ownerCode = "N1";
    item.photoCode = "P1";
    // No photo folder chosen yet.
    QCOMPARE(f.model->exportPhotoFolder, QString());
    QVERIFY(!f.model->copyPhotoToDest(item));
    QCOMPARE(tree(out.path()), QStringList());
    // A photo file that is missing.
    QCOMPARE(f.model->exportData(2, 0, out.path(), false, 3857), QString());
    QTest::ignoreMessage(QtDebugMsg, qPrintable("copyPhotoToDest !fileDest.exists() \"" +
                                                out.filePath("DCIM/nodi_N1_P1.jpg") + "\""));
    QVERIFY(!f.model->copyPhotoToDest(item));
    QVERIFY(f.model->placePhotoCopies());
    QCOMPARE(tree(out.path()), QStringList{"DCIM"});
    // A photo folder removed meanwhile.
    QVERIFY(QDir(out.filePath("DCIM")).removeRecursively());
    QVERIFY(writeFile(item.photoPath, "x"));
    QVERIFY(!f.model->copyPhotoToDest(item));
    QVERIFY(!QFile::exists(out.filePath("DCIM")));
}

// Under the usual umask 022, every export file and copied photo is readable by all, as any file the
// user saves; the database, its journal files and the backup stay the owner's only.
void TstExportDispatcher::defaultPermissions()
{
    const mode_t previous = umask(022);
    QTemporaryDir out;
    QTemporaryDir camera;
    f.model->setDownloadedReport(R"({"tables":[{"reg":"Lazio","s":1}]})");
    for (int formato : {0, 1, 3, 4, 2})
        QCOMPARE(f.model->exportData(formato, 0, out.path(), false, 3857), QString());
    const QString photo = camera.filePath("IMG_1.jpg");
    QVERIFY(writeFile(photo, "\xFF\xD8\xFF photo"));
    QVERIFY(QFile::setPermissions(photo, QFile::ReadOwner | QFile::WriteOwner));
    PhotoToSend item;
    item.tableKind = 0;
    item.photoPath = photo;
    item.ownerCode = "N1";
    item.photoCode = "P1";
    QVERIFY(f.model->copyPhotoToDest(item));
    QVERIFY(f.model->placePhotoCopies());
    QVERIFY(f.model->setMetadata("last_user", "mario"));
    QVERIFY(f.model->backupDb());
    umask(previous);

    const QStringList files = tree(out.path()).filter(QRegularExpression("\\.[a-z]+$"));
    QCOMPARE(files.size(), 1 + 4 * 5 + 2 + 1);
    QVERIFY(files.contains("DCIM/nodi_N1_P1.jpg"));
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                      QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
    for (const QString& file : files)
        QVERIFY2(QFile::permissions(out.filePath(file)) == shared, qPrintable(file));

    const QFile::Permissions ownerOnly =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    const QString db = f.model->getDbFilePath();
    for (const QString& file : {db, db + "-wal", db + "-shm", f.model->getLastBackupDbFile()}) {
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        QVERIFY2(QFile::permissions(file) == ownerOnly, qPrintable(file));
    }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (killedchild::isChild(argc, argv) && argc == 7 && qstrcmp(argv[2], "staged") == 0)
        return stagedPhotoChild(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                                qstrcmp(argv[5], "sub") == 0, QString::fromLocal8Bit(argv[6]));
    if (killedchild::isChild(argc, argv))
        return argc == 5 && qstrcmp(argv[2], "export") == 0
                   ? exportChild(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]))
                   : 2;
    TstExportDispatcher test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exportdispatcher.moc"
