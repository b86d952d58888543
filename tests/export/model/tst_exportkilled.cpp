// Exports in a process of their own, killed with SIGKILL as their first file appears and at several
// moments of a measured run: the KML document, the shapefiles and the certificate workbook of a
// project of some thousands of nodes and segments. Whenever the export stops, each file under an
// export's name is whole, and a shapefile layer has all its files or none; the next export into the
// folder removes what the killed one left, and is whole itself. A photo download job killed half way
// through its copies leaves no photo under its name, only its work folder, which the next photo export
// removes.

#include "ExportFixture.h"
#include "KilledChild.h"
#include "PhotoToSend.h"
#include "export/ExportReaders.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>
#include <cstdio>

namespace {

constexpr int kRows = 3000; // nodes, and segments, besides the fixture's

// The child: one export of the database in the home folder given into the folder given.
int exportChild(const QString& home, int format, const QString& folder)
{
    testutils::useHomeAsTheApplication(home);
    VivIvodo model("VINDO");
    if (!model.openDb())
        return 3;
    std::printf("export\n");
    std::fflush(stdout);
    return model.exportData(format, 0, folder, false, 3857).isEmpty() ? 0 : 1;
}

// The photos of `camera` as the download job gets them: node photos of N1, each coded after its file.
QList<PhotoToSend> jobPhotos(const QString& camera)
{
    QList<PhotoToSend> photos;
    for (const QFileInfo& file : QDir(camera).entryInfoList(QDir::Files, QDir::Name)) {
        PhotoToSend item;
        item.tableKind = 0;
        item.photoPath = file.filePath();
        item.ownerCode = "N1";
        item.photoCode = file.completeBaseName();
        photos << item;
    }
    return photos;
}

// The child: the photo export of the photos of `camera` into the folder given, as the export screen and
// the photo download job make it: the photo folder, a copy of each photo, then their placing.
int photoJobChild(const QString& home, const QString& camera, const QString& folder)
{
    testutils::useHomeAsTheApplication(home);
    VivIvodo model("VINDO");
    if (!model.openDb() || !model.exportData(2, 0, folder, false, 3857).isEmpty())
        return 3;
    std::printf("export\n");
    std::fflush(stdout);
    bool copied = true;
    for (const PhotoToSend& photo : jobPhotos(camera))
        copied = model.copyPhotoToDest(photo) && copied;
    return model.placePhotoCopies() && copied ? 0 : 1;
}

// Many more nodes, and segments between them, publicly owned ducts all, so that each export takes a
// while.
bool addMany(testutils::ModelFixture& f, int count)
{
    const QString rows = "with recursive n(i) as (select 1 union all select i+1 from n where i<?) ";
    return f.exec(rows +
                      "insert into nodes(code,nome,indirizzo,civico,dt_local,node_type,ziv_type,node_schema,"
                      "lunghezza_cm,altezza_cm,profondita_cm,diameter_cm,obstructed,notes,source,geom,aperto,"
                      "utilizzab,stato,prop) "
                      "select 'B'||i,'Nodo '||i,'Via Roma','12','2020-06-23 14:05:09',3,1,2,120,80,95,40,1,"
                      "'nota del nodo '||i,0,"
                      "printf('{\"type\":\"Point\",\"coordinates\":[%.6f,%.6f]}',"
                      "1390000+(i%100)*25.0,5145000+(i/100)*25.0),1,2,'buono',2 from n",
                  {count}) &&
           f.exec(rows + "insert into segments(code,node_a,node_b,geom) select 'T'||i,'B'||i,'B'||(i+1),"
                         "printf('{\"type\":\"MultiLineString\",\"coordinates\":[[[%.6f,%.6f],[%.6f,%.6f],"
                         "[%.6f,%.6f]]]}',1390000+(i%100)*25.0,5145000+(i/100)*25.0,"
                         "1390010+(i%100)*25.0,5145012+(i/100)*25.0,1390025+(i%100)*25.0,"
                         "5145000+(i/100)*25.0) from n",
                  {count}) &&
           f.exec(rows + "insert into segment_details(code,nome,dt_local,segment_type,numero_cav,diameter_cm,"
                         "occupation,status,obstruction_cm,proprietario,posa_area,diam_testa,notes,source,"
                         "fk_pavi,sondata,utilizzab,fruibilit,fl_tecnologica) "
                         "select 'T'||i,'Tratta '||i,'2020-06-24 08:00:00',11,2,63,50,1,0,1,0,0,'nota',0,1,1,"
                         "2,'alta',0 from n",
                  {count});
}

QStringList entries(const QString& folder, QDir::Filters filters)
{
    return QDir(folder).entryList(filters | QDir::NoDotAndDotDot, QDir::Name);
}

// The files under an export's name: every visible file of the folder.
QStringList finalFiles(const QString& folder)
{
    return entries(folder, QDir::Files);
}

// What was left of an export that did not finish: the hidden entries of the folder.
QStringList leftovers(const QString& folder)
{
    return entries(folder, QDir::AllEntries | QDir::Hidden).filter(QRegularExpression("^\\."));
}

// The files an export that did not finish was writing.
QStringList unfinished(const QString& folder)
{
    QStringList files;
    for (const QString& hidden : leftovers(folder))
        files << entries(QDir(folder).filePath(hidden), QDir::Files | QDir::Hidden);
    return files;
}

// Whether the workbook is a whole zip archive, every member of it read back.
bool wholeWorkbook(const QString& file)
{
    const exporttest::Output o =
        exporttest::run(KPX_PYTHON, {"-c",
                                     "import sys, zipfile\n"
                                     "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                                     "    sys.exit(1 if z.testzip() is not None else 0)\n",
                                     file});
    return o.ran && o.exitCode == 0;
}

// What a whole export of the folder holds: for each file, a description that does not depend on the
// moment of the export. Files of a layer without its ".shp" describe themselves as such.
QMap<QString, QString> describe(const QString& folder)
{
    QMap<QString, QString> whole;
    const QStringList files = finalFiles(folder);
    for (const QString& name : files) {
        const QString path = QDir(folder).filePath(name);
        // The export's base name holds the moment of the export: the part after it names the file.
        const QString part = name.mid(name.indexOf(QRegularExpression("(_[a-z]+)*\\.[a-z]+$")));
        if (name.endsWith(".kml")) {
            QFile file(path);
            QString end;
            if (file.open(QIODevice::ReadOnly) && file.seek(file.size() - 16))
                end = QString::fromLatin1(file.readAll());
            whole[part] = QString("%1 bytes ending %2").arg(file.size()).arg(end.simplified());
        } else if (name.endsWith(".xlsx")) {
            whole[part] = wholeWorkbook(path) ? "whole workbook" : "broken workbook";
        } else if (name.endsWith(".shp")) {
            const QString layer = path.chopped(4);
            QStringList missing;
            for (const char* extension : {".shx", ".dbf", ".prj", ".cpg"}) {
                if (!QFile::exists(layer + extension))
                    missing << extension;
            }
            whole[part] = QString("%1 features, missing: %2")
                              .arg(exporttest::featureCount(path))
                              .arg(missing.join(','));
        } else if (!files.contains(QFileInfo(name).completeBaseName() + ".shp")) {
            whole[part] = "without its layer";
        }
    }
    return whole;
}

} // namespace

class TstExportKilled : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;
    QTemporaryDir out;
    int folders = 0;

    QString newFolder()
    {
        const QString folder = out.filePath(QString::number(++folders));
        QDir().mkpath(folder);
        return folder;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.setUp());
        QVERIFY(exportfixture::fill(f));
        QVERIFY(addMany(f, kRows));
        QVERIFY(f.exec("pragma wal_checkpoint(truncate)"));
    }
    void cleanupTestCase() { f.tearDown(); }

    void killed_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("KML") << 0;
        QTest::newRow("shapefiles") << 1;
        QTest::newRow("certificate workbook") << 3;
    }
    void killed()
    {
        QFETCH(int, format);
        const QString reference = newFolder();
        QCOMPARE(f.model->exportData(format, 0, reference, false, 3857), QString());
        const QMap<QString, QString> whole = describe(reference);
        QVERIFY(!whole.isEmpty());

        // A run to its end measures the export, and is whole.
        const QString measured = newFolder();
        qint64 fullRun = 0;
        {
            killedchild::Child child;
            QVERIFY(child.start({"export", f.home.path(), QString::number(format), measured}, "export"));
            fullRun = child.runToEnd();
        }
        QVERIFY(fullRun > 0);
        QCOMPARE(describe(measured), whole);
        QCOMPARE(leftovers(measured), QStringList());
        qInfo() << "a whole export takes" << fullRun << "ms";

        // Killed as its first file appears (moment 0), then at fractions of the measured run.
        int killedMidWrite = 0;
        for (double moment : {0.0, 0.1, 0.3, 0.5, 0.7, 0.9}) {
            const QString folder = newFolder();
            killedchild::Child child;
            QVERIFY(child.start({"export", f.home.path(), QString::number(format), folder}, "export"));
            const bool killed = moment > 0 ? child.killAt(qint64(fullRun * moment)) : child.killWhen([&] {
                return !finalFiles(folder).isEmpty() || !unfinished(folder).isEmpty();
            });
            // Whatever is under a final name is whole.
            const QMap<QString, QString> left = describe(folder);
            for (auto it = left.begin(); it != left.end(); ++it)
                QVERIFY2(whole.value(it.key()) == it.value(),
                         qPrintable(QString("killed at %1: %2 is %3").arg(moment).arg(it.key(), it.value())));
            if (killed && !unfinished(folder).isEmpty())
                ++killedMidWrite;

            // The next export into the folder removes what the killed one left.
            QCOMPARE(f.model->exportData(format, 0, folder, false, 3857), QString());
            QCOMPARE(leftovers(folder), QStringList());
            const QMap<QString, QString> again = describe(folder);
            for (const QString& part : whole.keys())
                QCOMPARE(again.value(part), whole.value(part));
        }
        QVERIFY2(killedMidWrite > 0, qPrintable(QString("run of %1 ms").arg(fullRun)));
    }

    // The photo download job killed half way through its copies: no photo is under its name yet, its
    // copies wait in its work folder; the next photo export removes that folder, and its job places every
    // photo, whole.
    void killedPhotoJob()
    {
        constexpr int kPhotos = 400;
        const QString camera = newFolder();
        QMap<QString, QByteArray> taken;
        for (int i = 1; i <= kPhotos; ++i) {
            const QString name = QString("P%1").arg(i, 3, 10, QLatin1Char('0'));
            taken["nodi_N1_" + name + ".jpg"] = QByteArray(64 * 1024, char(i));
            QFile photo(QDir(camera).filePath(name + ".jpg"));
            QVERIFY(photo.open(QIODevice::WriteOnly));
            QVERIFY(photo.write(taken["nodi_N1_" + name + ".jpg"]) == 64 * 1024);
        }
        const QString folder = newFolder();
        const QString dcim = QDir(folder).filePath("DCIM");
        const auto copies = [&] {
            int found = finalFiles(dcim).size();
            for (const QString& file : unfinished(dcim))
                found += file.endsWith(".jpg");
            return found;
        };
        {
            killedchild::Child child;
            QVERIFY(child.start({"photos", f.home.path(), camera, folder}, "export"));
            QVERIFY(child.killWhen([&] { return copies() >= kPhotos / 2; }));
        }
        QCOMPARE(finalFiles(dcim), QStringList());
        QCOMPARE(leftovers(dcim).size(), 1);

        QCOMPARE(f.model->exportData(2, 0, folder, false, 3857), QString());
        QCOMPARE(leftovers(dcim), QStringList());
        for (const PhotoToSend& photo : jobPhotos(camera))
            QVERIFY(f.model->copyPhotoToDest(photo));
        QVERIFY(f.model->placePhotoCopies());
        QCOMPARE(finalFiles(dcim), taken.keys());
        for (auto it = taken.begin(); it != taken.end(); ++it) {
            QFile placed(QDir(dcim).filePath(it.key()));
            QVERIFY(placed.open(QIODevice::ReadOnly));
            QVERIFY2(placed.readAll() == it.value(), qPrintable(it.key()));
        }
        QCOMPARE(leftovers(dcim), QStringList());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (killedchild::isChild(argc, argv) && argc == 6 && qstrcmp(argv[2], "photos") == 0)
        return photoJobChild(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                             QString::fromLocal8Bit(argv[5]));
    if (killedchild::isChild(argc, argv))
        return argc == 6 && qstrcmp(argv[2], "export") == 0
                   ? exportChild(QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt(),
                                 QString::fromLocal8Bit(argv[5]))
                   : 2;
    TstExportKilled test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exportkilled.moc"
