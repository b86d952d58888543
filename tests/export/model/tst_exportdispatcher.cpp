// The export dispatcher on the fixture project: destination folder as path or URL, the project
// sub-folder, the photo folder, the answers for each failure; the photo names and the photo copy
// into the export's photo folder.

#include "ExportFixture.h"
#include "PhotoToSend.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QUrl>
#include <QtTest>
#include <sys/stat.h>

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
    void photoFolder();
    void exportPhotos();
    void copyPhoto_data();
    void copyPhoto();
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
    QCOMPARE(tree(out.filePath("DCIM")), QStringList{name});
    QFile copy(out.filePath("DCIM/" + name));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("\xFF\xD8\xFF photo"));
    copy.close();

    // A photo already there is kept as it is.
    QVERIFY(writeFile(source, "another"));
    QVERIFY(f.model->copyPhotoToDest(item));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("\xFF\xD8\xFF photo"));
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

QTEST_GUILESS_MAIN(TstExportDispatcher)

#include "tst_exportdispatcher.moc"
