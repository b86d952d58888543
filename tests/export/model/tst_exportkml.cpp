// The KML export of the fixture project, read back by xmllint and GDAL: header, the style block
// byte for byte, node and segment placemarks with their extended data and styles, escaped texts,
// coordinates in degrees; the node filter, deleted rows, segments without geometry; the failures.

#include "ExportFixture.h"
#include "export/ExportReaders.h"
#include "export/FileSizeLimit.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

using exporttest::OgrLayer;

class TstExportKml : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;
    QTemporaryDir out;

    // Exports with the dispatcher into a fresh folder and answers the code and the file's path.
    QString exportKml(int filtro, QString& file)
    {
        const QString folder = out.filePath(QString::number(++exports));
        QDir().mkpath(folder);
        const QString code = f.model->exportData(0, filtro, folder, false, 3857);
        const QStringList files = QDir(folder).entryList({"*.kml"}, QDir::Files);
        file = files.size() == 1 ? QDir(folder).filePath(files.first()) : QString();
        return code;
    }
    int exports = 0;

private slots:
    void init()
    {
        QVERIFY(f.setUp());
        QVERIFY(exportfixture::fill(f));
    }
    void cleanup() { f.tearDown(); }

    void documentLayout();
    void placemarks();
    void nodeFilter();
    void emptyProject();
    void unreadableGeometry();
    void failures();
};

void TstExportKml::documentLayout()
{
    QString file;
    QCOMPARE(exportKml(0, file), QString());
    QVERIFY(QFileInfo(file).fileName().contains(
        QRegularExpression("^cv-wo_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.kml$")));
    QFile kml(file);
    QVERIFY(kml.open(QIODevice::ReadOnly));
    const QByteArray bytes = kml.readAll();
    QFile styles(":/assets/kml_styles.dat");
    QVERIFY(styles.open(QIODevice::ReadOnly));
    const QByteArray block = styles.readAll();
    QCOMPARE(block.size(), 15520);
    QCOMPARE(block.count("<Style id="), 33);

    const QList<QByteArray> head = bytes.left(bytes.indexOf(block)).split('\n');
    QCOMPARE(head.size(), 6);
    QCOMPARE(head[0], QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QCOMPARE(head[1], QByteArray("<kml xmlns=\"http://www.opengis.net/kml/2.2\">"));
    QVERIFY(QString(head[2]).contains(
        QRegularExpression("^<Document id=\"Corvan\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\">$")));
    // The project description, escaped.
    QCOMPARE(head[3], QByteArray("<name>Rilievo &amp; &lt;Citt\xC3\xA0&gt; nord</name>"));
    QVERIFY(QString(head[4]).contains(
        QRegularExpression("^<description>Corvan \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d</description>$")));
    // The style block follows unchanged, with its own line ends, and the folders after it.
    const int at = bytes.indexOf(block);
    QVERIFY(at > 0);
    QVERIFY(bytes.mid(at + block.size()).startsWith("<Folder>\n<name>Nodi</name>\n<Placemark id="));
    QVERIFY(bytes.endsWith("</Folder>\n</Document>\n</kml>\n"));
    QCOMPARE(bytes.count('\r'), block.count('\r'));

    QString errors;
    QVERIFY2(exporttest::wellFormedXml(file, &errors), qPrintable(errors));
}

void TstExportKml::placemarks()
{
    QString file;
    QCOMPARE(exportKml(0, file), QString());
    QFile kml(file);
    QVERIFY(kml.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(kml.readAll());

    QString errors;
    const QMap<QString, OgrLayer> layers = exporttest::ogrLayers(file, &errors);
    QVERIFY2(layers.contains("Nodi") && layers.contains("Tratte"), qPrintable(errors));

    // Nodes: deleted N4 is not there; texts come back as stored, less the control character.
    const OgrLayer& nodes = layers["Nodi"];
    QCOMPARE(nodes.features.size(), 3);
    QMap<QString, exporttest::OgrFeature> byName;
    for (const auto& feature : nodes.features)
        byName[feature.values.value("Name")] = feature;
    QCOMPARE(byName.keys(), (QStringList{"N1", "N2", "N3"}));
    const auto& n1 = byName["N1"].values;
    QCOMPARE(n1.value("nome"), QString("Città & <Nord>"));
    QCOMPARE(n1.value("indirizzo"), QString("Via Po \"1\""));
    QCOMPARE(n1.value("notes"), QString("nota è qui"));
    QCOMPARE(n1.value("node_type"), QString("PFP & <pozzetto>"));
    QCOMPARE(n1.value("ziv_type"), QString("Pozzetto ZIV"));
    QCOMPARE(n1.value("proprietario"), QString("ZIV"));
    QCOMPARE(n1.value("lunghezza_cm"), QString("120"));
    QCOMPARE(n1.value("stato"), QString("buono"));
    QCOMPARE(byName["N2"].values.value("ziv_type"), QString("Cameretta ZIV"));
    QCOMPARE(byName["N2"].values.value("notes"), QString(""));
    QCOMPARE(byName["N3"].values.value("ziv_type"), QString(""));
    QCOMPARE(byName["N3"].values.value("node_type"), QString("PFS"));
    for (const QString& code : byName.keys()) {
        const QVector<double> xy = exporttest::wktNumbers(byName[code].geometry);
        QVERIFY(xy.size() >= 2);
        KPX_COMPARE_FUZZY(xy[0], exportfixture::nodes()[code].x(), 1e-6);
        KPX_COMPARE_FUZZY(xy[1], exportfixture::nodes()[code].y(), 1e-6);
    }
    QVERIFY(text.contains("<Point><coordinates>12.496366,41.902782,0</coordinates></Point>\n"));
    QVERIFY(text.contains("<styleUrl>#node-style</styleUrl>\n<name>N1</name>\n"));

    // Segments: S4 has neither geometry nor both end nodes, S7's details are deleted.
    const OgrLayer& segments = layers["Tratte"];
    QMap<QString, exporttest::OgrFeature> seg;
    for (const auto& feature : segments.features)
        seg[feature.values.value("Name")] = feature;
    QCOMPARE(seg.keys(), (QStringList{"S1", "S2", "S3", "S5", "S6"}));
    const QMap<QString, QString> styles{{"S1", "route-perv-11"},
                                        {"S2", "route-style-11"},
                                        {"S3", "route-perv-10-P"},
                                        {"S5", "route-style-10-T"},
                                        {"S6", "route-style-4"}};
    for (auto it = styles.begin(); it != styles.end(); ++it) {
        const QRegularExpression style("<styleUrl>#" + it.value() + "</styleUrl>\n<name>" + it.key() +
                                       "</name>\n");
        QVERIFY2(text.contains(style), qPrintable(it.key()));
    }
    const auto& s1 = seg["S1"].values;
    QCOMPARE(s1.value("segment_type"), QString("Rete interrata"));
    QCOMPARE(s1.value("status"), QString("Pervia"));
    QCOMPARE(s1.value("proprietario"), QString("PUBBLICA"));
    QCOMPARE(s1.value("posa_area"), QString("N.D."));
    QCOMPARE(s1.value("pavimentazione"), QString("Asfalto"));
    QCOMPARE(s1.value("numero_cav"), QString("3"));
    QCOMPARE(s1.value("obstruction_cm"), QString("2050"));
    QCOMPARE(s1.value("notes"), QString("Note di S1 & <più>"));
    QCOMPARE(s1.value("fruibilita"), QString("alta"));
    QCOMPARE(seg["S3"].values.value("posa_area"), QString("Su palo"));

    // The bow keeps every vertex; the straight stand-in of S3 runs between its end nodes; the two
    // parts of S5 make one line through all four vertices.
    QCOMPARE(exporttest::wktNumbers(seg["S2"].geometry).size() % 4500, 0);
    QVERIFY(exporttest::wktNumbers(seg["S2"].geometry).size() >= 9000);
    const QVector<double> s3 = exporttest::wktNumbers(seg["S3"].geometry);
    const int stride = s3.size() / 2;
    KPX_COMPARE_FUZZY(s3[0], exportfixture::nodes()["N1"].x(), 1e-6);
    KPX_COMPARE_FUZZY(s3[1], exportfixture::nodes()["N1"].y(), 1e-6);
    KPX_COMPARE_FUZZY(s3[stride], exportfixture::nodes()["N3"].x(), 1e-6);
    KPX_COMPARE_FUZZY(s3[stride + 1], exportfixture::nodes()["N3"].y(), 1e-6);
    QVERIFY(text.contains("<coordinates>\n12.496366,41.902782,0 12.497000,41.903000,0 12.497500,41.903100,0 "
                          "12.498366,41.903282,0 </coordinates></LineString>\n"));
}

void TstExportKml::nodeFilter()
{
    QString file;
    QCOMPARE(exportKml(1, file), QString());
    const QMap<QString, OgrLayer> layers = exporttest::ogrLayers(file);
    QStringList names;
    for (const auto& feature : layers["Nodi"].features)
        names << feature.values.value("Name");
    names.sort();
    QCOMPARE(names, (QStringList{"N1", "N3"}));
    // Every segment still appears.
    QCOMPARE(layers["Tratte"].features.size(), 5);
}

void TstExportKml::emptyProject()
{
    for (const char* table : {"nodes", "segments", "segment_details", "net_reference"})
        QVERIFY(f.exec(QString("delete from %1").arg(table)));
    QString file;
    QCOMPARE(exportKml(0, file), QString());
    QString errors;
    QVERIFY2(exporttest::wellFormedXml(file, &errors), qPrintable(errors));
    QFile kml(file);
    QVERIFY(kml.open(QIODevice::ReadOnly));
    const QByteArray bytes = kml.readAll();
    QVERIFY(bytes.contains("<name>Non definito</name>\n"));
    QVERIFY(
        bytes.contains("<Folder>\n<name>Nodi</name>\n</Folder>\n<Folder>\n<name>Tratte</name>\n</Folder>\n"));
}

void TstExportKml::unreadableGeometry()
{
    // A node without a point and a segment whose line is not JSON are left out and reported.
    QVERIFY(f.exec("update nodes set geom='{\"type\":\"Point\"}' where code='N2'"));
    QVERIFY(f.exec("update segments set geom='{\"type\":' where code='S6'"));
    QString file;
    QCOMPARE(exportKml(0, file), QString("DB"));
    QString errors;
    QVERIFY2(exporttest::wellFormedXml(file, &errors), qPrintable(errors));
    const QMap<QString, OgrLayer> layers = exporttest::ogrLayers(file);
    QCOMPARE(layers["Nodi"].features.size(), 2);
    QCOMPARE(layers["Tratte"].features.size(), 4);
}

void TstExportKml::failures()
{
    // A failing query: its folder stays empty, the document is complete, the answer "DB".
    QVERIFY(f.exec("alter table segment_details rename to segment_details_old"));
    QString file;
    QCOMPARE(exportKml(0, file), QString("DB"));
    QString errors;
    QVERIFY2(exporttest::wellFormedXml(file, &errors), qPrintable(errors));
    QCOMPARE(exporttest::ogrLayers(file)["Nodi"].features.size(), 3);
    QVERIFY(f.exec("alter table segment_details_old rename to segment_details"));

    // A file that cannot be created, or written: nothing is left, under the name or beside it.
    QTemporaryDir dir;
    QCOMPARE(f.model->exportDataKML(dir.filePath("manca/doc"), 0, "Rilievo"), QString("OPEN_FAILED"));
    {
        exporttest::FileSizeLimit full(32 * 1024);
        QCOMPARE(f.model->exportDataKML(dir.filePath("pieno"), 0, "Rilievo"), QString("OPEN_FAILED"));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_GUILESS_MAIN(TstExportKml)

#include "tst_exportkml.moc"
