// The shapefile export of the fixture project, each layer read back by GDAL's ogrinfo: field names,
// types and widths, values with accented texts, photo names, pipes and lengths, coordinates in
// EPSG:3857, 4326 and 32632 with the matching projection file; the filter, the photo rules and the
// failures.

#include "ExportFixture.h"
#include "TestLimit.h"
#include "export/ExportReaders.h"
#include "export/FileSizeLimit.h"

#include <QDir>
#include <QtTest>

using exporttest::OgrFeature;
using exporttest::OgrLayer;

namespace {

const QStringList kSuffixes{"_nodi", "_tratte", "_nodi_foto", "_tratte_foto"};

QMap<QString, OgrFeature> byCode(const OgrLayer& layer)
{
    QMap<QString, OgrFeature> map;
    for (const OgrFeature& feature : layer.features)
        map[feature.values.value("code")] = feature;
    return map;
}

} // namespace

class TstExportShp : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;
    QTemporaryDir out;
    int exports = 0;

    // Exports with the dispatcher into a fresh folder; `base` gets the path of the files without
    // their layer suffix.
    QString exportShp(int filtro, int epsg, QString& base)
    {
        const QString folder = out.filePath(QString::number(++exports));
        QDir().mkpath(folder);
        const QString code = f.model->exportData(1, filtro, folder, false, epsg);
        const QStringList files = QDir(folder).entryList({"*_nodi.shp"}, QDir::Files);
        base = files.size() == 1 ? QDir(folder).filePath(files.first().chopped(9)) : QString();
        return code;
    }

    // The export of the fixture as each test starts with it, without a filter, in EPSG:3857: made by the
    // first test that reads it, and read again by the others, which change nothing before they read.
    QString plainBase;
    QString plainCode;
    bool plainMade = false;
    QString plainExport(QString& base)
    {
        if (!plainMade)
            plainCode = exportShp(0, 3857, plainBase);
        plainMade = true;
        base = plainBase;
        return plainCode;
    }

    OgrLayer layer(const QString& base, const QString& suffix)
    {
        QString errors;
        const auto layers = exporttest::ogrLayers(base + suffix + ".shp", &errors);
        if (layers.size() != 1)
            qWarning() << "ogrinfo:" << errors;
        return layers.isEmpty() ? OgrLayer() : layers.first();
    }

private slots:
    void init()
    {
        QVERIFY(f.setUp());
        QVERIFY(exportfixture::fill(f));
    }
    void cleanup() { f.tearDown(); }

    void nodeLayer();
    void segmentLayer();
    void photoLayers();
    void coordinateSystems_data();
    void coordinateSystems();
    void nodeFilter();
    void wideNumbers_data();
    void wideNumbers();
    void failures();
};

void TstExportShp::nodeLayer()
{
    QString base;
    QCOMPARE(plainExport(base), QString());
    for (const QString& suffix : kSuffixes) {
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            QVERIFY2(QFile::exists(base + suffix + extension), qPrintable(suffix + extension));
    }
    const OgrLayer nodes = layer(base, "_nodi");
    QCOMPARE(nodes.geometryType, QString("Point"));
    QStringList fields{"code",       "nome",       "indirizzo",  "civico",     "dt_local",
                       "node_type",  "ziv_type",   "node_schem", "lunghezza_", "altezza_cm",
                       "profondita", "obstructed", "notes"};
    for (int i = 1; i <= 10; ++i)
        fields << QString("foto_%1").arg(i);
    fields << "source";
    QCOMPARE(nodes.fieldNames, fields);
    for (const QString& name : fields) {
        const bool number =
            QStringList{"node_schem", "lunghezza_", "altezza_cm", "profondita", "obstructed"}.contains(name);
        QCOMPARE(nodes.fields[name].type, number ? QString("Integer") : QString("String"));
        QCOMPARE(nodes.fields[name].width, number ? 9 : 255);
    }

    const auto rows = byCode(nodes);
    QCOMPARE(rows.keys(), (QStringList{"N1", "N2", "N3"}));
    const auto& n1 = rows["N1"].values;
    QCOMPARE(n1.value("nome"), QString("Città & <Nord>"));
    QCOMPARE(n1.value("civico"), QString("3/A"));
    QCOMPARE(n1.value("node_type"), QString("PFP & <pozzetto>"));
    QCOMPARE(n1.value("ziv_type"), QString("Pozzetto ZIV"));
    QCOMPARE(n1.value("lunghezza_"), QString("120"));
    QCOMPARE(n1.value("profondita"), QString("95"));
    QCOMPARE(n1.value("source"), QString("PROGETTO"));
    // Twelve photos: the first ten named, in the order of their rows, as getExportPhotos lists them.
    const QStringList listed = f.model->getExportPhotos("node_photos", "code_node", "N1", "nodi").split(';');
    QCOMPARE(listed.size(), 12);
    for (int i = 1; i <= 10; ++i) {
        QCOMPARE(n1.value(QString("foto_%1").arg(i)), QString("DCIM\\nodi_N1_P%1.jpg").arg(i));
        QCOMPARE(listed.at(i - 1), n1.value(QString("foto_%1").arg(i)));
    }
    QCOMPARE(rows["N2"].values.value("source"), QString("NEW"));
    QCOMPARE(rows["N2"].values.value("ziv_type"), QString("Cameretta ZIV"));
    QCOMPARE(rows["N3"].values.value("source"), QString("EDIT"));
    // No photos: all ten empty.
    for (int i = 1; i <= 10; ++i)
        QCOMPARE(rows["N2"].values.value(QString("foto_%1").arg(i)), QString("(null)"));
    // Stored EPSG:3857 coordinates, unchanged.
    const GPoint3d stored = exportfixture::mercator(12.496366, 41.902782);
    const QVector<double> xy = exporttest::wktNumbers(rows["N1"].geometry);
    KPX_COMPARE_FUZZY(xy[0], stored.x, 1e-6);
    KPX_COMPARE_FUZZY(xy[1], stored.y, 1e-6);
}

void TstExportShp::segmentLayer()
{
    QString base;
    QCOMPARE(plainExport(base), QString());
    const OgrLayer segments = layer(base, "_tratte");
    QCOMPARE(segments.geometryType, QString("Line String"));
    QStringList fields{"code",       "nome",       "dt_local",  "segment_ty", "status",
                       "proprietar", "rete_tecno", "posa_area", "pavimentaz", "num_tubi",
                       "diam_tubi",  "occupaz",    "lunghezza", "notes"};
    for (int i = 1; i <= 10; ++i)
        fields << QString("foto_%1").arg(i);
    fields << "source";
    QCOMPARE(segments.fieldNames, fields);
    QCOMPARE(segments.fields["num_tubi"].type, QString("Integer"));
    QCOMPARE(segments.fields["num_tubi"].width, 9);
    QCOMPARE(segments.fields["lunghezza"].type, QString("Real"));
    QCOMPARE(segments.fields["lunghezza"].width, 7);
    QCOMPARE(segments.fields["lunghezza"].precision, 2);
    QCOMPARE(segments.fields["diam_tubi"].width, 255);

    const auto rows = byCode(segments);
    QCOMPARE(rows.keys(), (QStringList{"S1", "S2", "S3", "S5", "S6"}));
    const auto& s1 = rows["S1"].values;
    QCOMPARE(s1.value("segment_ty"), QString("Rete interrata"));
    QCOMPARE(s1.value("status"), QString("Pervia"));
    QCOMPARE(s1.value("proprietar"), QString("PUBBLICA"));
    QCOMPARE(s1.value("rete_tecno"), QString("SI"));
    QCOMPARE(s1.value("posa_area"), QString("N.D."));
    QCOMPARE(s1.value("pavimentaz"), QString("Asfalto"));
    QCOMPARE(s1.value("num_tubi"), QString("3"));
    QCOMPARE(s1.value("diam_tubi"), QString("10;12;0"));
    QCOMPARE(s1.value("occupaz"), QString("50;0;0"));
    QCOMPARE(s1.value("notes"), QString("Note di S1 & <più>"));
    QCOMPARE(s1.value("foto_1"), QString("DCIM\\tratte_S1_F7.jpg"));
    QCOMPARE(s1.value("foto_2"), QString("(null)"));
    QCOMPARE(s1.value("source"), QString("PROGETTO"));
    // numero_cav -1: no pipes, empty texts (which a table reads back as null).
    QCOMPARE(rows["S2"].values.value("num_tubi"), QString("0"));
    QCOMPARE(rows["S2"].values.value("diam_tubi"), QString("(null)"));
    QCOMPARE(rows["S2"].values.value("occupaz"), QString("(null)"));
    QCOMPARE(rows["S6"].values.value("rete_tecno"), QString("NO"));

    // Lengths: straight between the ends in EPSG:32632 metres, the bow no longer than its chord.
    const double s1Length = rows["S1"].values.value("lunghezza").toDouble();
    QVERIFY(s1Length > 82 && s1Length < 84); // 0.001 degrees of longitude at 41.9 degrees north
    const double s2Length = rows["S2"].values.value("lunghezza").toDouble();
    const double s3Length = rows["S3"].values.value("lunghezza").toDouble();
    QVERIFY(s2Length > 80 && s2Length < 100);
    QCOMPARE(s3Length, rows["S5"].values.value("lunghezza").toDouble()); // same ends, N1 to N3
    // Every one of the bow's 4,500 vertices, and one line through both parts of S5.
    QCOMPARE(exporttest::wktNumbers(rows["S2"].geometry).size(), 9000);
    QCOMPARE(exporttest::wktNumbers(rows["S5"].geometry).size(), 8);
}

void TstExportShp::photoLayers()
{
    QString base;
    QCOMPARE(plainExport(base), QString());
    const OgrLayer nodePhotos = layer(base, "_nodi_foto");
    QCOMPARE(nodePhotos.geometryType, QString("Point"));
    QCOMPARE(nodePhotos.fieldNames, (QStringList{"code", "nodo", "foto", "angolo"}));
    QCOMPARE(nodePhotos.fields["angolo"].type, QString("Real"));
    QCOMPARE(nodePhotos.fields["angolo"].width, 7);
    // P13 stands at (0, 0): no point was taken, it is left out.
    const auto nodeRows = byCode(nodePhotos);
    QCOMPARE(nodeRows.size(), 12);
    QVERIFY(!nodeRows.contains("P13"));
    QCOMPARE(nodeRows["P3"].values.value("nodo"), QString("N1"));
    QCOMPARE(nodeRows["P3"].values.value("foto"), QString("DCIM\\nodi_N1_P3.jpg"));
    QCOMPARE(nodeRows["P3"].values.value("angolo"), QString("3.00"));

    const OgrLayer segmentPhotos = layer(base, "_tratte_foto");
    const auto segmentRows = byCode(segmentPhotos);
    QCOMPARE(segmentRows.keys(), QStringList{"F7"});
    QCOMPARE(segmentRows["F7"].values.value("nodo"), QString("S1"));
    QCOMPARE(segmentRows["F7"].values.value("foto"), QString("DCIM\\tratte_S1_F7.jpg"));
    QCOMPARE(segmentRows["F7"].values.value("angolo"), QString("45.50"));
}

void TstExportShp::coordinateSystems_data()
{
    QTest::addColumn<int>("epsg");
    QTest::newRow("WGS 84") << 4326;
    QTest::newRow("UTM zone 32N") << 32632;
    QTest::newRow("Monte Mario zone 2") << 3004;
}

void TstExportShp::coordinateSystems()
{
    QFETCH(int, epsg);
    QString base;
    QCOMPARE(exportShp(0, epsg, base), QString());
    for (const QString& suffix : kSuffixes) {
        const OgrLayer read = layer(base, suffix);
        QVERIFY2(read.srs.contains(QString("ID[\"EPSG\",%1]").arg(epsg)),
                 qPrintable(suffix + ": " + read.srs));
    }
    const auto rows = byCode(layer(base, "_nodi"));
    const QVector<double> xy = exporttest::wktNumbers(rows["N1"].geometry);
    QVERIFY(xy.size() >= 2);
    if (epsg == 4326) {
        KPX_COMPARE_FUZZY(xy[0], 12.496366, 1e-7);
        KPX_COMPARE_FUZZY(xy[1], 41.902782, 1e-7);
        return;
    }
    // GDAL's own transformation of the stored point gives the same place.
    const GPoint3d stored = exportfixture::mercator(12.496366, 41.902782);
    const exporttest::Output o = [&] {
        QProcess p;
        p.start("gdaltransform", {"-s_srs", "EPSG:3857", "-t_srs", QString("EPSG:%1").arg(epsg)});
        p.waitForStarted(testutils::untilTestLimit);
        p.write(QString("%1 %2\n").arg(stored.x, 0, 'f', 6).arg(stored.y, 0, 'f', 6).toLatin1());
        p.closeWriteChannel();
        p.waitForFinished(testutils::untilTestLimit);
        exporttest::Output r;
        r.ran = true;
        r.exitCode = p.exitCode();
        r.out = p.readAllStandardOutput();
        return r;
    }();
    const QStringList parts = QString::fromLatin1(o.out).simplified().split(' ');
    QVERIFY2(parts.size() >= 2, o.out.constData());
    KPX_COMPARE_FUZZY(xy[0], parts[0].toDouble(), 0.01);
    KPX_COMPARE_FUZZY(xy[1], parts[1].toDouble(), 0.01);
}

void TstExportShp::nodeFilter()
{
    QString base;
    QCOMPARE(exportShp(1, 3857, base), QString());
    QCOMPARE(byCode(layer(base, "_nodi")).keys(), (QStringList{"N1", "N3"}));
    QCOMPARE(layer(base, "_tratte").features.size(), 5);
    QCOMPARE(layer(base, "_nodi_foto").features.size(), 12);
}

void TstExportShp::wideNumbers_data()
{
    QTest::addColumn<QString>("sql"); // makes the wide value
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("least");
    QTest::addColumn<double>("most");
    QTest::addColumn<int>("width");
    const QPointF n1 = exportfixture::nodes()["N1"];
    // 0.145 degrees of longitude at 41.9 degrees north: some 12 km.
    QTest::newRow("a segment of 12 km")
        << "update segments set geom=? where code='S1'"
        << QVariantList{exportfixture::linesJson({{n1, {n1.x() + 0.145, n1.y()}}})} << "_tratte"
        << "lunghezza"
        << "S1" << 11900.0 << 12200.0 << 8;
    QTest::newRow("a node length of eleven digits")
        << "update nodes set lunghezza_cm=12345678901 where code='N2'" << QVariantList() << "_nodi"
        << "lunghezza_"
        << "N2" << 12345678901.0 << 12345678901.0 << 11;
    QTest::newRow("a photo angle of six digits")
        << "update node_photos set angleCalc=-123456.25 where code='P3'" << QVariantList() << "_nodi_foto"
        << "angolo"
        << "P3" << -123456.25 << -123456.25 << 10;
}

// A number too wide for its field widens the field: no value is lost.
void TstExportShp::wideNumbers()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(QString, suffix);
    QFETCH(QString, field);
    QFETCH(QString, code);
    QFETCH(double, least);
    QFETCH(double, most);
    QFETCH(int, width);
    QVERIFY(f.exec(sql, values));
    QString base;
    QCOMPARE(exportShp(0, 3857, base), QString());
    const OgrLayer read = layer(base, suffix);
    QCOMPARE(read.fields[field].width, width);
    const auto rows = byCode(read);
    const double value = rows[code].values.value(field).toDouble();
    QVERIFY2(value >= least && value <= most, qPrintable(rows[code].values.value(field)));
    // The other values of the field are all there too.
    for (const OgrFeature& feature : read.features)
        QVERIFY2(feature.values.value(field) != "(null)", qPrintable(feature.values.value("code")));
}

void TstExportShp::failures()
{
    // A system the projection service does not know: nothing is written.
    QTemporaryDir dir;
    QCOMPARE(f.model->exportDataSHP(dir.filePath("x"), 0, 2154), QString("OPEN_FAILED"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());

    // A layer that cannot be written (the segments' 4,500-vertex line does not fit) stops the export,
    // which leaves none of its files: the layer before it goes too, and nothing else is left.
    {
        exporttest::FileSizeLimit full(40 * 1024);
        QCOMPARE(f.model->exportDataSHP(dir.filePath("y"), 0, 3857), QString("OPEN_FAILED"));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());

    // A failing query: its layer stays with what was written, the others are complete, "DB".
    QVERIFY(f.exec("alter table segment_photos rename to segment_photos_old"));
    QString base;
    QCOMPARE(exportShp(0, 3857, base), QString("DB"));
    QCOMPARE(layer(base, "_nodi").features.size(), 3);
    QCOMPARE(layer(base, "_tratte").features.size(), 5);
    QCOMPARE(layer(base, "_tratte_foto").features.size(), 0);
}

QTEST_GUILESS_MAIN(TstExportShp)

#include "tst_exportshp.moc"
