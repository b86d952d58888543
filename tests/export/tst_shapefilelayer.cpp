// The shapefile layer writer, its files staged for an export: UTF-8 tables that GDAL reads back as
// written, texts cut on a character boundary, number fields made as wide as their widest value, and
// every failed write, at creation or half-way, reported.

#include "ShapefileLayer.h"
#include "StagedFiles.h"
#include "TestUtils.h"
#include "export/ExportReaders.h"
#include "export/FileSizeLimit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

using Field = ShapefileLayer::Field;
using FieldType = ShapefileLayer::FieldType;

// The tests address these fields by position: 0 is "code", 1 is "num", 2 is "len". The numbers are
// the width in characters and the decimals, and the rows of numberWidths_data() are worked out
// from 9 and 7.2, so a change here changes their expected widths.
const QVector<Field> kFields{
    {"code", FieldType::Text, 20, 0}, {"num", FieldType::Integer, 9, 0}, {"len", FieldType::Decimal, 7, 2}};

const char* const kWkt4326 =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS "
    "84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],"
    "AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\","
    "0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4326\"]]";

// Closes `layer` and puts its files, named `stem`, in place among `files`; true when both went well.
bool closeAndPlace(ShapefileLayer& layer, StagedFiles& files, const QString& stem)
{
    // A layer that fails to close stops here, so its files are neither kept nor committed.
    if (!layer.close())
        return false;
    files.keep(stem);
    return files.commit();
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. Each test that writes files makes its own temporary folder, so none depends
// on another.
class TstShapefileLayer : public QObject
{
    Q_OBJECT

private slots:
    void cutUtf8_data();
    void cutUtf8();
    void layerReadBack();
    void numberWidths_data();
    void numberWidths();
    void creationFailures();
    void failedWriteHalfWay();
};

// The limit counts bytes, not letters. The cut may come out shorter than the limit, but never ends
// inside a character.
void TstShapefileLayer::cutUtf8_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QByteArray>("cut");
    QTest::newRow("short enough") << QByteArray("abc") << 3 << QByteArray("abc");
    QTest::newRow("plain letters") << QByteArray("abcdef") << 4 << QByteArray("abcd");
    // The text is 6 bytes and a limit of 5 falls between the two bytes of the last letter, so the
    // whole letter goes and 4 bytes remain.
    QTest::newRow("two-byte letter not split") << QByteArray("Citt\xC3\xA0") << 5 << QByteArray("Citt");
    QTest::newRow("two-byte letter whole") << QByteArray("Citt\xC3\xA0x") << 6 << QByteArray("Citt\xC3\xA0");
    // Four bytes would hold the "a" and three of the four bytes of the character after it; the cut
    // goes back to 1 byte.
    QTest::newRow("four-byte character not split") << QByteArray("a\xF0\x9F\x98\x80") << 4 << QByteArray("a");
}

void TstShapefileLayer::cutUtf8()
{
    QFETCH(QByteArray, text);
    QFETCH(int, bytes);
    QFETCH(QByteArray, cut);
    QCOMPARE(ShapefileLayer::cutUtf8(text, bytes), cut);
}

// Writes three line records with exact, overlong and null values, then checks the side files byte
// by byte and the rest through GDAL. The accented folder name also puts non-ASCII paths to the
// test.
void TstShapefileLayer::layerReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Città/strati");
    QVERIFY(QDir().mkpath(dir.filePath("Città")));
    StagedFiles files(dir.filePath("Città"));
    QVERIFY(files.open());
    ShapefileLayer layer;
    QVERIFY(layer.create(files, "strati", ShapefileLayer::ShapeType::Arc, kFields, kWkt4326));
    const double x[] = {12.5, 12.6, 12.7};
    const double y[] = {41.9, 41.8, 41.7};
    // Adding a shape starts a record, and the set calls after it fill that record until the next
    // shape is added.
    QVERIFY(layer.addArc(x, y, 3));
    layer.setText(0, "Città & <Nord>");
    layer.setInteger(1, -12345678);
    // Rounded to two decimals this is 9999.99, exactly the 7 characters of the field, so the width
    // must not grow.
    layer.setDecimal(2, 9999.994);
    QVERIFY(layer.addArc(x, y, 2));
    layer.setText(0, "aàaàaàaàaàaàaàaàaàaà"); // 30 bytes into 20
    QVERIFY(layer.addArc(x, y, 2));
    layer.setNull(0);
    // NaN has no written form in a number field, so setDecimal() must leave a null, as the last
    // check of this test expects.
    layer.setDecimal(2, std::nan(""));
    QVERIFY(layer.ok());
    QCOMPARE(layer.recordCount(), 3);
    QVERIFY(closeAndPlace(layer, files, "strati"));

    QFile cpg(path + ".cpg");
    QVERIFY(cpg.open(QIODevice::ReadOnly));
    QCOMPARE(cpg.readAll().trimmed(), QByteArray("UTF-8"));
    QFile prj(path + ".prj");
    QVERIFY(prj.open(QIODevice::ReadOnly));
    // The projection text must follow a UTF-8 byte order mark and be otherwise unchanged.
    QCOMPARE(prj.readAll(), QByteArray("\xEF\xBB\xBF") + kWkt4326);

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
    // GDAL gives the system back as WKT 2, where the code stands in ID[...] and not in the
    // AUTHORITY[...] that was written.
    QVERIFY(read.srs.contains("ID[\"EPSG\",4326]"));
    QCOMPARE(read.features.size(), 3);
    QCOMPARE(read.features[0].values["code"], QString("Città & <Nord>"));
    QCOMPARE(read.features[0].values["num"], QString("-12345678"));
    QCOMPARE(read.features[0].values["len"], QString("9999.99"));
    QCOMPARE(exporttest::wktNumbers(read.features[0].geometry),
             (QVector<double>{12.5, 41.9, 12.6, 41.8, 12.7, 41.7}));
    // Six pairs of "aà" take 18 bytes and one more "a" makes 19; the next "à" would need bytes 20
    // and 21.
    QCOMPARE(read.features[1].values["code"],
             QString("aàaàaàaàaàaàa")); // 20 bytes end inside the 14th letter
    // The second record never had "num" set, and an unset field must read as null, not as 0.
    QCOMPARE(read.features[1].values["num"], QString("(null)"));
    QCOMPARE(read.features[2].values["len"], QString("(null)"));
}

void TstShapefileLayer::numberWidths_data()
{
    // Values of the fields "num" (9.0) and "len" (7.2), one record each; NaN stands for a null value.
    QTest::addColumn<QVector<qint64>>("numbers");
    QTest::addColumn<QVector<double>>("lengths");
    QTest::addColumn<int>("numWidth");
    QTest::addColumn<int>("lenWidth");
    QTest::addColumn<QStringList>("numRead");
    QTest::addColumn<QStringList>("lenRead");
    const double none = std::nan("");
    QTest::newRow("all fit: the widths stay")
        << QVector<qint64>{999999999, -12345678} << QVector<double>{9999.994, -999.99} << 9 << 7
        << QStringList{"999999999", "-12345678"} << QStringList{"9999.99", "-999.99"};
    // 10000.00 takes 8 characters, one more than the field has. The 5.5 set before it must survive
    // the widening as well as the 83.1 set after it.
    QTest::newRow("ten kilometres among short lengths")
        << QVector<qint64>{1, 2, 3} << QVector<double>{5.5, 10000, 83.1} << 9 << 8
        << QStringList{"1", "2", "3"} << QStringList{"5.50", "10000.00", "83.10"};
    // The minus sign and the decimals count: -123456789012 takes 13 characters and -1234567.50
    // takes 11. Both come last, after narrower values that already exceed the first widths.
    QTest::newRow("the widest value sets the width")
        << QVector<qint64>{1234567890, 7, -123456789012} << QVector<double>{123456.789, 12345.6, -1234567.5}
        << 13 << 11 << QStringList{"1234567890", "7", "-123456789012"}
        << QStringList{"123456.79", "12345.60", "-1234567.50"};
    QTest::newRow("nulls stay null in a widened field")
        << QVector<qint64>{1, 2, 3} << QVector<double>{none, 25000.5, none} << 9 << 8
        << QStringList{"1", "2", "3"} << QStringList{"(null)", "25000.50", "(null)"};
}

// Writes one point per value and reads the table back. The lists of a row must be equally long, as
// one index runs through them all.
void TstShapefileLayer::numberWidths()
{
    QFETCH(QVector<qint64>, numbers);
    QFETCH(QVector<double>, lengths);
    QFETCH(int, numWidth);
    QFETCH(int, lenWidth);
    QFETCH(QStringList, numRead);
    QFETCH(QStringList, lenRead);
    QTemporaryDir dir;
    const QString path = dir.filePath("numeri");
    StagedFiles files(dir.path());
    QVERIFY(files.open());
    ShapefileLayer layer;
    QVERIFY(layer.create(files, "numeri", ShapefileLayer::ShapeType::Point, kFields, kWkt4326));
    for (int i = 0; i < numbers.size(); ++i) {
        // The index serves as both coordinates and as the code "R0", "R1" and so on, so a record
        // shifted or mixed up by the widening shows.
        QVERIFY(layer.addPoint(i, i));
        layer.setText(0, QString("R%1").arg(i));
        layer.setInteger(1, numbers[i]);
        if (std::isnan(lengths[i]))
            layer.setNull(2);
        else
            layer.setDecimal(2, lengths[i]);
    }
    QVERIFY(closeAndPlace(layer, files, "numeri"));

    QString errors;
    const auto layers = exporttest::ogrLayers(path + ".shp", &errors);
    QVERIFY2(layers.contains("numeri"), qPrintable(errors));
    const exporttest::OgrLayer& read = layers["numeri"];
    QCOMPARE(read.fields["code"].width, 20);
    QCOMPARE(read.fields["num"].width, numWidth);
    // A whole-number field must gain no decimals when widened, or GDAL would read it as Real.
    QCOMPARE(read.fields["num"].precision, 0);
    QCOMPARE(read.fields["len"].type, QString("Real"));
    QCOMPARE(read.fields["len"].width, lenWidth);
    QCOMPARE(read.fields["len"].precision, 2);
    QCOMPARE(read.features.size(), numbers.size());
    for (int i = 0; i < numbers.size(); ++i) {
        QCOMPARE(read.features[i].values["code"], QString("R%1").arg(i));
        QCOMPARE(read.features[i].values["num"], numRead[i]);
        QCOMPARE(read.features[i].values["len"], lenRead[i]);
        QCOMPARE(exporttest::wktNumbers(read.features[i].geometry), (QVector<double>{double(i), double(i)}));
    }
}

void TstShapefileLayer::creationFailures()
{
    QTemporaryDir dir;
    ShapefileLayer layer;
    StagedFiles missing(dir.filePath("manca"));
    QVERIFY(!missing.open());
    // Creating a layer in a staging that did not open must fail, and the layer must then answer
    // false to further calls.
    QVERIFY(!layer.create(missing, "strati", ShapefileLayer::ShapeType::Point, kFields, kWkt4326));
    QVERIFY(!layer.addPoint(1, 2));
    QVERIFY(!layer.close());
    if (QFile::exists("/dev/full")) {
        // The table cannot be made, as a link stands under its name: it is never written through,
        // nothing of the layer is left open, the answer is a failure.
        StagedFiles files(dir.path());
        QVERIFY(files.open());
        const QStringList work =
            QDir(dir.path())
                .entryList({StagedFiles::prefix() + "*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(work.size(), 1);
        // The link has to be laid between open(), which makes the work folder, and create(), which
        // makes the table.
        QVERIFY(QFile::link("/dev/full", dir.filePath(work.first() + "/pieno.dbf")));
        QVERIFY(!layer.create(files, "pieno", ShapefileLayer::ShapeType::Point, kFields, kWkt4326));
    }
}

void TstShapefileLayer::failedWriteHalfWay()
{
    QTemporaryDir dir;
    StagedFiles files(dir.path());
    QVERIFY(files.open());
    ShapefileLayer layer;
    // Wide records, so that the table passes the writer's buffer well before the last one.
    const QVector<Field> wide{{"code", FieldType::Text, 255, 0}, {"num", FieldType::Integer, 9, 0}};
    // A table record takes 265 bytes, 255 and 9 for the fields and 1 for the deletion flag, so
    // 5000 records far exceed the 16 KiB allowed below, which hold about 61.
    QVERIFY(layer.create(files, "grande", ShapefileLayer::ShapeType::Point, wide, kWkt4326));
    // Starts as true, so that only a close() that reports the failure passes the last check.
    bool closed = true;
    int written = 0;
    {
        exporttest::FileSizeLimit limit(16 * 1024);
        // The failure may show in ok() after a value is set or in the answer of addPoint(),
        // depending on which write hits the limit; either ends the loop.
        for (int i = 0; i < 5000 && layer.ok(); ++i) {
            if (!layer.addPoint(i, i))
                break;
            layer.setText(0, QString("P%1").arg(i));
            layer.setInteger(1, i);
            ++written;
        }
        // Closed while the limit still holds, so what remains to be written cannot succeed late.
        closed = layer.close();
    }
    QVERIFY(written < 5000);
    // The error must outlast close(), so that a caller asking afterwards still learns of it.
    QVERIFY(!layer.ok());
    QVERIFY(!closed);
}

QTEST_GUILESS_MAIN(TstShapefileLayer)

#include "tst_shapefilelayer.moc"
