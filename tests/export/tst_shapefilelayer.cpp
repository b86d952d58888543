// The shapefile layer writer alone: UTF-8 tables that GDAL reads back as written, texts cut on a
// character boundary, numbers too wide for their field written as null, and every failed write, at
// creation or half-way, reported.

#include "ShapefileLayer.h"
#include "TestUtils.h"
#include "export/ExportReaders.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

namespace {

using Field = ShapefileLayer::Field;
using FieldType = ShapefileLayer::FieldType;

const QVector<Field> kFields{
    {"code", FieldType::Text, 20, 0}, {"num", FieldType::Integer, 9, 0}, {"len", FieldType::Decimal, 7, 2}};

const char* const kWkt4326 =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS "
    "84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],"
    "AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\","
    "0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4326\"]]";

// Files may grow only to `bytes` while it lives: a write past that fails as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }

private:
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

} // namespace

class TstShapefileLayer : public QObject
{
    Q_OBJECT

private slots:
    void cutUtf8_data();
    void cutUtf8();
    void layerReadBack();
    void creationFailures();
    void failedWriteHalfWay();
};

void TstShapefileLayer::cutUtf8_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QByteArray>("cut");
    QTest::newRow("short enough") << QByteArray("abc") << 3 << QByteArray("abc");
    QTest::newRow("plain letters") << QByteArray("abcdef") << 4 << QByteArray("abcd");
    QTest::newRow("two-byte letter not split") << QByteArray("Citt\xC3\xA0") << 5 << QByteArray("Citt");
    QTest::newRow("two-byte letter whole") << QByteArray("Citt\xC3\xA0x") << 6 << QByteArray("Citt\xC3\xA0");
    QTest::newRow("four-byte character not split") << QByteArray("a\xF0\x9F\x98\x80") << 4 << QByteArray("a");
}

void TstShapefileLayer::cutUtf8()
{
    QFETCH(QByteArray, text);
    QFETCH(int, bytes);
    QFETCH(QByteArray, cut);
    QCOMPARE(ShapefileLayer::cutUtf8(text, bytes), cut);
}

void TstShapefileLayer::layerReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Città/strati");
    QVERIFY(QDir().mkpath(dir.filePath("Città")));
    ShapefileLayer layer;
    QVERIFY(layer.create(path, ShapefileLayer::ShapeType::Arc, kFields, kWkt4326));
    const double x[] = {12.5, 12.6, 12.7};
    const double y[] = {41.9, 41.8, 41.7};
    QVERIFY(layer.addArc(x, y, 3));
    layer.setText(0, "Città & <Nord>");
    layer.setInteger(1, -12345678);
    layer.setDecimal(2, 9999.994);
    QVERIFY(layer.addArc(x, y, 2));
    layer.setText(0, "aàaàaàaàaàaàaàaàaàaà"); // 30 bytes into 20
    layer.setInteger(1, 1234567890);          // ten digits into nine
    layer.setDecimal(2, 12345.67);            // eight characters into seven
    QVERIFY(layer.addArc(x, y, 2));
    layer.setNull(0);
    layer.setDecimal(2, std::nan(""));
    QVERIFY(layer.ok());
    QCOMPARE(layer.recordCount(), 3);
    QVERIFY(layer.close());

    QFile cpg(path + ".cpg");
    QVERIFY(cpg.open(QIODevice::ReadOnly));
    QCOMPARE(cpg.readAll().trimmed(), QByteArray("UTF-8"));
    QFile prj(path + ".prj");
    QVERIFY(prj.open(QIODevice::ReadOnly));
    QCOMPARE(prj.readAll(), QByteArray("\xEF\xBB\xBF") + kWkt4326);
    QCOMPARE(QFile::permissions(path + ".dbf") & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    QString errors;
    const auto layers = exporttest::ogrLayers(path + ".shp", &errors);
    QVERIFY2(layers.contains("strati"), qPrintable(errors));
    const exporttest::OgrLayer& read = layers["strati"];
    QCOMPARE(read.geometryType, QString("Line String"));
    QCOMPARE(read.fieldNames, (QStringList{"code", "num", "len"}));
    QCOMPARE(read.fields["code"].type, QString("String"));
    QCOMPARE(read.fields["code"].width, 20);
    QCOMPARE(read.fields["num"].type, QString("Integer"));
    QCOMPARE(read.fields["num"].width, 9);
    QCOMPARE(read.fields["len"].type, QString("Real"));
    QCOMPARE(read.fields["len"].width, 7);
    QCOMPARE(read.fields["len"].precision, 2);
    QVERIFY(read.srs.contains("ID[\"EPSG\",4326]"));
    QCOMPARE(read.features.size(), 3);
    QCOMPARE(read.features[0].values["code"], QString("Città & <Nord>"));
    QCOMPARE(read.features[0].values["num"], QString("-12345678"));
    QCOMPARE(read.features[0].values["len"], QString("9999.99"));
    QCOMPARE(exporttest::wktNumbers(read.features[0].geometry),
             (QVector<double>{12.5, 41.9, 12.6, 41.8, 12.7, 41.7}));
    QCOMPARE(read.features[1].values["code"],
             QString("aàaàaàaàaàaàa")); // 20 bytes end inside the 14th letter
    QCOMPARE(read.features[1].values["num"], QString("(null)"));
    QCOMPARE(read.features[1].values["len"], QString("(null)"));
    QCOMPARE(read.features[2].values["len"], QString("(null)"));
}

void TstShapefileLayer::creationFailures()
{
    QTemporaryDir dir;
    ShapefileLayer layer;
    QVERIFY(!layer.create(dir.filePath("manca/strati"), ShapefileLayer::ShapeType::Point, kFields, kWkt4326));
    QVERIFY(!layer.addPoint(1, 2));
    QVERIFY(!layer.close());
    if (QFile::exists("/dev/full")) {
        // The table cannot be written: nothing of the layer is left open, the answer is a failure.
        QVERIFY(QFile::link("/dev/full", dir.filePath("pieno.dbf")));
        QVERIFY(!layer.create(dir.filePath("pieno"), ShapefileLayer::ShapeType::Point, kFields, kWkt4326));
    }
}

void TstShapefileLayer::failedWriteHalfWay()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("grande");
    ShapefileLayer layer;
    // Wide records, so that the table passes the writer's buffer well before the last one.
    const QVector<Field> wide{{"code", FieldType::Text, 255, 0}, {"num", FieldType::Integer, 9, 0}};
    QVERIFY(layer.create(path, ShapefileLayer::ShapeType::Point, wide, kWkt4326));
    bool closed = true;
    int written = 0;
    {
        FileSizeLimit limit(16 * 1024);
        for (int i = 0; i < 5000 && layer.ok(); ++i) {
            if (!layer.addPoint(i, i))
                break;
            layer.setText(0, QString("P%1").arg(i));
            layer.setInteger(1, i);
            ++written;
        }
        closed = layer.close();
    }
    QVERIFY(written < 5000);
    QVERIFY(!layer.ok());
    QVERIFY(!closed);
}

QTEST_GUILESS_MAIN(TstShapefileLayer)

#include "tst_shapefilelayer.moc"
