// The KML writer alone: texts escaped for XML whatever they hold, the document read back by xmllint
// and by GDAL, and a write that fails reported as a failure that leaves no file.

#include "KmlWriter.h"
#include "TestUtils.h"
#include "export/ExportReaders.h"
#include "export/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Tests the writer at three depths. A table of texts goes through the static escaping on its own,
// then a small document is written from open to finish and examined first as raw bytes and then
// through two independent parsers, and last a write is stopped by a size limit. Each test works in
// a temporary folder of its own, so no state passes between them. The writers of whole documents
// live in an inner block, so they are already destroyed when the folder is listed.
class TstKmlWriter : public QObject
{
    Q_OBJECT

private slots:
    void escaping_data();
    void escaping();
    void documentReadBack();
    void failedWriteReported();
};

void TstKmlWriter::escaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("plain") << "Via Po 12" << QByteArray("Via Po 12");
    QTest::newRow("markup characters")
        << "a & b < c > d \"e\"" << QByteArray("a &amp; b &lt; c &gt; d &quot;e&quot;");
    // XML forbids this sequence in plain character data; escaping its ">" is enough to break it.
    QTest::newRow("end of character data") << "]]>" << QByteArray("]]&gt;");
    QTest::newRow("accented letters as UTF-8") << "Città" << QByteArray("Citt\xC3\xA0");
    // These are the only characters below 0x20 that XML 1.0 admits.
    QTest::newRow("tab, line feed and carriage return kept") << "a\tb\nc\rd" << QByteArray("a\tb\nc\rd");
    // The text is built piece by piece because a literal would end at the zero character, while
    // QString counts it as a sixth character.
    QTest::newRow("other controls dropped")
        << QString("a") + QChar(0x1) + "b" + QChar(0x1F) + "c" + QChar(0) << QByteArray("abc");
    QTest::newRow("non-characters dropped")
        << QString("a") + QChar(0xFFFE) + QChar(0xFFFF) + "b" << QByteArray("ab");
    // The high half is followed by a letter and the low half comes after one, so neither finds its
    // partner. Nothing is put in their place.
    QTest::newRow("lone surrogates dropped")
        << QString("a") + QChar(0xD800) + "b" + QChar(0xDC00) << QByteArray("ab");
    // Two UTF-16 units become one sequence of four bytes; judging each unit alone would drop both.
    QTest::newRow("pair outside the basic plane kept")
        << QString::fromUtf8("\xF0\x9F\x98\x80") << QByteArray("\xF0\x9F\x98\x80");
}

void TstKmlWriter::escaping()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, xml);
    QByteArray out;
    KmlWriter::appendEscaped(out, text);
    QCOMPARE(out, xml);
}

void TstKmlWriter::documentReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.kml");
    // Holds markup, an accent and the end of character data, then three characters XML cannot
    // carry. Only those three may be lost, so the text read back still ends in a blank.
    const QString hostile = QString("Città & <b>\"x\"</b> ]]> ") + QChar(0x7) + QChar(0xFFFF) + QChar(0xD800);
    {
        KmlWriter kml(path);
        QVERIFY(kml.open());
        kml.writeHeader(hostile, QDateTime(QDate(2020, 6, 23), QTime(14, 5, 9)),
                        "<Style id=\"s\"><LineStyle><width>4</width></LineStyle></Style>\r\n");
        kml.beginFolder("Nodi");
        // The second value is a null string. The last argument of the write calls is the number of
        // entries used: the point takes both, the line only the first.
        const KmlWriter::Data data[] = {{"nome", hostile}, {"vuoto", QString()}};
        kml.writePoint(7, "s", hostile, 12.496366, 41.902782, data, 2);
        kml.endFolder();
        kml.beginFolder("Tratte");
        // The tiny longitude shows that coordinates are written with six fixed decimals: the sign
        // stays and no exponent appears.
        kml.writeLine(8, "s", "L1", {QPointF(12.5, 41.9), QPointF(-0.000001, -33.5)}, data, 1);
        kml.endFolder();
        QVERIFY(kml.finish());
    }
    // Hidden entries are listed too, so a working file left beside the document would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"doc.kml"});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    QVERIFY(bytes.contains("<Document id=\"Corvan2020-06-23_14-05-09\">\n"));
    QVERIFY(bytes.contains("<description>Corvan 2020/06/23 14:05:09</description>\n"));
    QVERIFY(bytes.contains("<Point><coordinates>12.496366,41.902782,0</coordinates></Point>\n"));
    // Each vertex gains an altitude of 0 and is followed by a blank, the last one included.
    QVERIFY(bytes.contains("<coordinates>\n12.500000,41.900000,0 -0.000001,-33.500000,0 </coordinates>"));
    QVERIFY(bytes.endsWith("</Document>\n</kml>\n"));
    QVERIFY(!bytes.contains('\x7'));

    QString errors;
    QVERIFY2(exporttest::wellFormedXml(path, &errors), qPrintable(errors));
    const auto layers = exporttest::ogrLayers(path, &errors);
    QVERIFY2(layers.contains("Nodi") && layers.contains("Tratte"), qPrintable(errors));
    QCOMPARE(layers["Nodi"].features.size(), 1);
    const QString expected = "Città & <b>\"x\"</b> ]]> ";
    QCOMPARE(layers["Nodi"].features[0].values.value("Name"), expected);
    QCOMPARE(layers["Nodi"].features[0].values.value("nome"), expected);
    QCOMPARE(layers["Tratte"].features.size(), 1);
    // Two vertices of three numbers each, longitude first, with the added altitude read back as 0.
    QCOMPARE(exporttest::wktNumbers(layers["Tratte"].features[0].geometry),
             (QVector<double>{12.5, 41.9, 0, -0.000001, -33.5, 0}));
}

void TstKmlWriter::failedWriteReported()
{
    // The disk fills up half way: a failure, and nothing under the document's name nor beside it.
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.kml");
    {
        KmlWriter kml(path);
        QVERIFY(kml.open());
        // Set only after the file is open, so that the writing fails and not the opening. Being
        // declared after the writer, the limit is also destroyed before it.
        exporttest::FileSizeLimit limit(64 * 1024);
        kml.writeHeader("Rilievo", QDateTime::currentDateTime(), QByteArray());
        kml.beginFolder("Nodi");
        const KmlWriter::Data data[] = {{"nome", QString(500, QChar('x'))}};
        // At least 500 bytes a point makes over 2,500,000 bytes against a limit of 65,536, which
        // is passed within the first 132 points. The loop checks nothing on the way: the failure
        // has to be remembered until finish reports it.
        for (int i = 0; i < 5000; ++i)
            kml.writePoint(i, "s", "N", 12.5, 41.9, data, 1);
        kml.endFolder();
        QVERIFY(!kml.finish());
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());

    // With no parent folder the refusal already comes from open.
    KmlWriter missing(dir.filePath("manca/doc.kml"));
    QVERIFY(!missing.open());
}

QTEST_GUILESS_MAIN(TstKmlWriter)

#include "tst_kmlwriter.moc"
