// PictureDecoder, fed a picture's bytes in blocks, says what it sees: an interlaced PNG's passes put each
// pixel where it stands, whatever its size; a PNG whose image data ends before its last row, or a JPEG
// whose bytes end before its end marker, is refused as cut short by the check and as a picture, its
// header still read; a second JPEG frame header is refused wherever it stands, before the first scan,
// after it or between later scans; bytes after a picture's end are left alone. The check of a JPEG of one
// scan, which passes over its coded data, finds its end however the blocks cut it, and keeps what its
// decoding shows and nothing else. A run of fill bytes, of any length, is read as the one 0xFF it stands
// for, each of its bytes once, at download and on the screens; the last bytes of a picture, alone in its
// last block or in none, end it as they would in any other block. A progressive picture shown at an eighth
// of its size, whose unused scans are passed over, is what libjpeg decodes of it at that scale.
#include "JpegEngine.h"
#include "PictureDecoder.h"
#include "SizedPictures.h"
#include "TestLimit.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QtTest>
#include <limits>
#include <zlib.h>

namespace {

// The passes of an interlaced picture: each one's first column and row, and its steps across and down.
const int kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
const int kWhole[1][4] = {{0, 0, 1, 1}};

// The rows of a picture's image data, counted over its passes.
int rowsOf(const QSize& size, bool interlaced)
{
    int rows = 0;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const int* p = interlaced ? kAdam7[pass] : kWhole[0];
        if (size.width() > p[0] && size.height() > p[1])
            rows += (size.height() - p[1] + p[3] - 1) / p[3];
    }
    return rows;
}

// An 8-bit grey or RGB PNG of the picture's pixels, interlaced or not, whose image data holds its first
// heldRows rows (counted over its passes), then ends, followed by the end chunk.
QByteArray pngOfPixels(const QImage& image, bool interlaced, int heldRows = std::numeric_limits<int>::max())
{
    const bool grey = image.format() == QImage::Format_Grayscale8;
    QByteArray raw;
    int left = heldRows;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const int* p = interlaced ? kAdam7[pass] : kWhole[0];
        if (image.width() <= p[0])
            continue;
        for (int y = p[1]; y < image.height() && left > 0; y += p[3], --left) {
            raw += '\0'; // no filter
            for (int x = p[0]; x < image.width(); x += p[2]) {
                if (grey) {
                    raw += char(image.constScanLine(y)[x]);
                } else {
                    const QRgb c = image.pixel(x, y);
                    raw += char(qRed(c));
                    raw += char(qGreen(c));
                    raw += char(qBlue(c));
                }
            }
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray packed(int(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
              uLong(raw.size()), 9);
    packed.resize(int(size));
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(image.width()), header.data());
    qToBigEndian<quint32>(quint32(image.height()), header.data() + 4);
    header[8] = 8;
    header[9] = char(grey ? 0 : 2);
    header[12] = char(interlaced ? 1 : 0);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + testutils::pngChunk("IHDR", header) +
           testutils::pngChunk("IDAT", packed) + testutils::pngChunk("IEND", QByteArray());
}

// Pixels that differ from their neighbours, so that one put in the wrong place shows.
QImage detailed(const QSize& size, bool grey)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 71) & 0xFF, (x * y * 13 + 7) & 0xFF));
    return grey ? image.convertToFormat(QImage::Format_Grayscale8) : image;
}

QByteArray jpegWritten(const QImage& image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A baseline JPEG of the picture written by libjpeg's own encoder with a restart marker after every row of
// blocks; empty, with the reason in `why`, when it did not run.
QByteArray jpegWithRestarts(const QImage& image, QString& why)
{
    QByteArray ppm;
    QBuffer buffer(&ppm);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "PPM").write(image)) {
        why = "the picture cannot be written";
        return QByteArray();
    }
    QProcess encoder;
    encoder.start("cjpeg", {"-quality", "90", "-restart", "1"});
    encoder.write(ppm);
    encoder.closeWriteChannel();
    if (!encoder.waitForFinished(testutils::untilTestLimit) || encoder.exitStatus() != QProcess::NormalExit ||
        encoder.exitCode() != 0) {
        why = "cjpeg (libjpeg-turbo-progs) did not run: " + encoder.errorString() + " " +
              QString::fromLocal8Bit(encoder.readAllStandardError());
        return QByteArray();
    }
    return encoder.readAllStandardOutput();
}

struct Outcome
{
    bool reached = false;
    QString why;
    QSize size;
    QImage image;
    // The bytes the JPEG engine handed libjpeg, each time again when it took them up again.
    qint64 handed = 0;
};

// The decoder's answer for the bytes fed as a first block of `first` bytes, then in blocks of `block`
// (the decoder hands a block of 16 KB or more to the library as it comes).
Outcome fed(const QByteArray& bytes, PictureDecoder::Goal goal, const QSize& box, int first, int block)
{
    const qint64 before = jpegBytesHanded();
    PictureDecoder decoder(goal, box);
    for (int at = 0, size = first; at < bytes.size() && !decoder.isDone() && !decoder.hasFailed();
         at += size, size = block)
        decoder.feed(bytes.constData() + at, std::min(size, bytes.size() - at));
    Outcome outcome;
    outcome.reached = decoder.finish();
    outcome.why = decoder.errorText();
    outcome.size = decoder.shownSize();
    outcome.image = decoder.image();
    outcome.handed = jpegBytesHanded() - before;
    return outcome;
}

// The check's answer for the bytes, fed in blocks of `block` bytes.
Outcome checked(const QByteArray& bytes, int block)
{
    return fed(bytes, PictureDecoder::Goal::Check, QSize(), block, block);
}

// The decoder's answer for the bytes, fed in blocks of 1000.
Outcome decoded(const QByteArray& bytes, PictureDecoder::Goal goal, const QSize& box = QSize())
{
    return fed(bytes, goal, box, 1000, 1000);
}

// How the download and the screens read a photo: the download's check as the server's blocks come (of at
// most 16 KB), the thumbnail and the preview from the file in blocks of 64 KB.
struct Reading
{
    const char* name;
    PictureDecoder::Goal goal;
    QSize box;
    int block;
};
const Reading kReadings[] = {{"download", PictureDecoder::Goal::Check, QSize(), 16 * 1024},
                             {"thumbnail", PictureDecoder::Goal::Picture, QSize(240, 240), 64 * 1024},
                             {"preview", PictureDecoder::Goal::Picture, QSize(4096, 4096), 64 * 1024}};

const QVector<QSize> kSizes{QSize(1, 1), QSize(2, 1), QSize(1, 2),  QSize(3, 5),
                            QSize(5, 3), QSize(8, 8), QSize(9, 17), QSize(48, 32)};

} // namespace

class TstPictureDecoder : public QObject
{
    Q_OBJECT
private slots:
    void pixelsPlaced_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<bool>("interlaced");
        for (const QSize& size : kSizes) {
            for (const bool grey : {true, false}) {
                for (const bool interlaced : {false, true}) {
                    QTest::addRow("%s%s PNG of %d x %d", interlaced ? "interlaced " : "",
                                  grey ? "grey" : "RGB", size.width(), size.height())
                        << size << grey << interlaced;
                }
            }
        }
    }
    void pixelsPlaced()
    {
        QFETCH(QSize, size);
        QFETCH(bool, grey);
        QFETCH(bool, interlaced);
        const QImage source = detailed(size, grey);
        const QByteArray png = pngOfPixels(source, interlaced);
        const Outcome check = decoded(png, PictureDecoder::Goal::Check);
        QVERIFY2(check.reached, qPrintable(check.why));
        const Outcome picture = decoded(png, PictureDecoder::Goal::Picture);
        QVERIFY2(picture.reached, qPrintable(picture.why));
        QCOMPARE(picture.image.size(), size);
        QCOMPARE(picture.image.convertToFormat(source.format()), source);
    }

    // Every row but the last one, or none, is held; and a grey 64 x 64 picture holding 10 rows. The header
    // is read all the same.
    void pngCutShortRefused_data()
    {
        QTest::addColumn<QByteArray>("png");
        QTest::addColumn<QSize>("size");
        for (const QSize& size : kSizes) {
            for (const bool interlaced : {false, true}) {
                const int rows = rowsOf(size, interlaced);
                const char* kind = interlaced ? "interlaced PNG" : "PNG";
                QTest::addRow("%s of %d x %d without its last row", kind, size.width(), size.height())
                    << pngOfPixels(detailed(size, false), interlaced, rows - 1) << size;
                QTest::addRow("%s of %d x %d without rows", kind, size.width(), size.height())
                    << pngOfPixels(detailed(size, false), interlaced, 0) << size;
            }
        }
        QTest::newRow("grey PNG of 64 x 64 holding 10 rows")
            << testutils::pngOf(testutils::PngShape{64, 64, 8, 0, false, 10}) << QSize(64, 64);
    }
    void pngCutShortRefused()
    {
        QFETCH(QByteArray, png);
        QFETCH(QSize, size);
        QCOMPARE(decoded(png, PictureDecoder::Goal::Header).size, size);
        for (const QSize& box : {QSize(), QSize(240, 240)}) {
            const Outcome picture = decoded(png, PictureDecoder::Goal::Picture, box);
            QVERIFY(!picture.reached);
            QVERIFY(picture.image.isNull());
            QCOMPARE(picture.why,
                     QString("the PNG picture is cut short: its image data ends before its last row"));
        }
        QCOMPARE(decoded(png, PictureDecoder::Goal::Check).why,
                 QString("the PNG picture is cut short: its image data ends before its last row"));
    }

    // A JPEG whose bytes end in its image data or before its end marker: nothing of it is shown.
    void jpegCutShortRefused_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        const QImage image = detailed(QSize(64, 48), false);
        for (const bool progressive : {false, true}) {
            const QByteArray whole = jpegWritten(image, progressive);
            const char* kind = progressive ? "progressive JPEG" : "JPEG";
            const int scan = whole.indexOf("\xFF\xDA");
            QTest::addRow("%s cut in its first scan", kind) << whole.left(scan + (whole.size() - scan) / 4);
            QTest::addRow("%s cut before its end marker", kind) << whole.chopped(2);
        }
    }
    void jpegCutShortRefused()
    {
        QFETCH(QByteArray, jpeg);
        QCOMPARE(decoded(jpeg, PictureDecoder::Goal::Header).size, QSize(64, 48));
        for (const PictureDecoder::Goal goal : {PictureDecoder::Goal::Check, PictureDecoder::Goal::Picture}) {
            const Outcome outcome = decoded(jpeg, goal, QSize(240, 240));
            QVERIFY(!outcome.reached);
            QCOMPARE(outcome.why, QString("the JPEG picture is cut short: no end marker"));
        }
    }

    // The check of a picture of one scan passes over its coded data to what follows it: it finds the end
    // however the blocks cut the data and its restart markers, refuses the picture cut after any byte of
    // its scan, and says of a scan after it what the picture's own decoding says.
    void checkPassesOverTheScan_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        const QImage image = detailed(QSize(640, 480), false);
        QTest::newRow("baseline JPEG") << jpegWritten(image, false);
        QTest::newRow("grey baseline JPEG") << jpegWritten(detailed(QSize(640, 480), true), false);
        QString why;
        const QByteArray restarts = jpegWithRestarts(image, why);
        QVERIFY2(!restarts.isEmpty(), qPrintable(why));
        QVERIFY(restarts.contains("\xFF\xDD"));
        QTest::newRow("baseline JPEG with a restart marker after every row of blocks") << restarts;
    }
    void checkPassesOverTheScan()
    {
        QFETCH(QByteArray, jpeg);
        QVERIFY(jpeg.size() > 64 * 1024);
        QVERIFY(decoded(jpeg, PictureDecoder::Goal::Picture, QSize(240, 240)).reached);
        for (int block = 16 * 1024; block < 16 * 1024 + 300; ++block) {
            const Outcome outcome = checked(jpeg, block);
            QVERIFY2(outcome.reached, qPrintable(QString("blocks of %1: %2").arg(block).arg(outcome.why)));
        }
        const int scan = jpeg.indexOf("\xFF\xDA");
        for (int cut = scan + 16; cut < jpeg.size(); cut += cut < jpeg.size() - 64 ? 997 : 1) {
            const Outcome outcome = checked(jpeg.left(cut), 16 * 1024 + cut % 7);
            QVERIFY2(!outcome.reached, qPrintable(QString("cut after %1 bytes").arg(cut)));
            QCOMPARE(outcome.why, QString("the JPEG picture is cut short: no end marker"));
        }
        const QByteArray secondScan =
            jpeg.chopped(2) + QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x12\x34\xFF\xD9", 14);
        const Outcome check = checked(secondScan, 16 * 1024);
        const Outcome picture = decoded(secondScan, PictureDecoder::Goal::Picture, QSize(240, 240));
        QVERIFY(!check.reached);
        QVERIFY(!picture.reached);
        QCOMPARE(check.why, picture.why);
    }

    // A marker libjpeg does not know within the scan: within a restart interval, libjpeg passes over it
    // and shows the picture, its blocks up to the next restart flat; without restart intervals it ends
    // the scan and is refused after it. The check says what the picture's decoding says.
    void unknownMarkerInTheScan_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<bool>("shown");
        const QImage image = detailed(QSize(640, 480), false);
        QString why;
        const QByteArray restarts = jpegWithRestarts(image, why);
        QVERIFY2(!restarts.isEmpty(), qPrintable(why));
        const QByteArray unknown("\xFF\x60", 2);
        const auto inScan = [&](const QByteArray& jpeg) {
            return QByteArray(jpeg).insert(jpeg.indexOf("\xFF\xDA") + 40, unknown);
        };
        QTest::newRow("with restart intervals") << inScan(restarts) << true;
        QTest::newRow("without restart intervals") << inScan(jpegWritten(image, false)) << false;
    }
    void unknownMarkerInTheScan()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(bool, shown);
        const Outcome picture = decoded(jpeg, PictureDecoder::Goal::Picture, QSize(240, 240));
        const Outcome check = checked(jpeg, 16 * 1024);
        QCOMPARE(picture.reached, shown);
        QCOMPARE(check.reached, shown);
        QCOMPARE(check.why, picture.why);
    }

    // A run of fill bytes wherever libjpeg or the check looks for a marker (after one libjpeg passes over
    // too), and in coded data, where 0xFF ... 0xFF 0x00 stands for one coded 0xFF: the picture is read as
    // with a single 0xFF there, kept or refused alike, and each byte of the run costs the reading once at
    // most.
    void fillReadOnce_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<int>("at");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QImage image = detailed(QSize(640, 480), false);
        const QByteArray baseline = jpegWritten(image, false);
        const QByteArray progressive = jpegWritten(image, true);
        QString why;
        const QByteArray restarts = jpegWithRestarts(image, why);
        QVERIFY2(!restarts.isEmpty(), qPrintable(why));
        const int scan = baseline.indexOf("\xFF\xDA");
        int coded = scan + 2 + (uchar(baseline.at(scan + 2)) << 8 | uchar(baseline.at(scan + 3))) + 5000;
        while (baseline.at(coded - 1) == '\xFF')
            ++coded;
        const int restart = restarts.indexOf("\xFF\xD0", restarts.indexOf("\xFF\xDA"));
        const QByteArray none;
        QTest::newRow("JPEG, before its frame header")
            << baseline << baseline.indexOf("\xFF\xC0") << none << none;
        QTest::newRow("JPEG, in its coded data") << baseline << coded << none << QByteArray(1, '\0');
        QTest::newRow("JPEG, before its end marker") << baseline << baseline.size() - 2 << none << none;
        QTest::newRow("JPEG, in place of its end marker")
            << baseline.chopped(2) << baseline.size() - 2 << none << none;
        QTest::newRow("progressive JPEG, before its second scan")
            << progressive << progressive.indexOf("\xFF\xDA", progressive.indexOf("\xFF\xDA") + 2) << none
            << none;
        QTest::newRow("JPEG with restart intervals, before a restart marker")
            << restarts << restart << none << none;
        QTest::newRow("JPEG with restart intervals, after a code that is no marker, before a restart marker")
            << restarts << restart << QByteArray("\xFF\x60", 2) << none;
    }
    void fillReadOnce()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(int, at);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QVERIFY(at > 2);
        const auto withFill = [&](int count) {
            return QByteArray(jpeg).insert(at, before + QByteArray(count, '\xFF') + after);
        };
        const QByteArray one = withFill(1);
        const QByteArray run = withFill(4 * 1024 * 1024);
        for (const Reading& reading : kReadings) {
            const Outcome expected = fed(one, reading.goal, reading.box, reading.block, reading.block);
            const Outcome outcome = fed(run, reading.goal, reading.box, reading.block, reading.block);
            const QByteArray name(reading.name);
            QVERIFY2(outcome.reached == expected.reached, name + ": " + outcome.why.toUtf8());
            QCOMPARE(outcome.why, expected.why);
            QCOMPARE(outcome.size, expected.size);
            QVERIFY2(outcome.image == expected.image, name);
            QVERIFY2(outcome.handed <= 2 * run.size(),
                     qPrintable(QString("%1: %2 bytes handed to libjpeg for %3")
                                    .arg(reading.name)
                                    .arg(outcome.handed)
                                    .arg(run.size())));
        }
    }

    // A picture whose last bytes come alone, after the others in one block, as a download's last block may:
    // the 0xFF that starts the end marker waits for what follows it, as any 0xFF of a run. One whose bytes
    // end before its end marker is refused, its last block empty.
    void lastBytes_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<int>("first");
        QTest::addColumn<bool>("shown");
        const QImage image = detailed(QSize(640, 480), false);
        QString why;
        const QByteArray restarts = jpegWithRestarts(image, why);
        QVERIFY2(!restarts.isEmpty(), qPrintable(why));
        const QPair<const char*, QByteArray> kinds[] = {
            {"JPEG", jpegWritten(image, false)},
            {"grey JPEG", jpegWritten(detailed(QSize(640, 480), true), false)},
            {"progressive JPEG", jpegWritten(image, true)},
            {"JPEG with restart intervals", restarts}};
        for (const auto& kind : kinds) {
            const QByteArray& jpeg = kind.second;
            QTest::addRow("%s, all bytes but one, then the last byte", kind.first)
                << jpeg << jpeg.size() - 1 << true;
            QTest::addRow("%s, all bytes but its end marker, then its end marker", kind.first)
                << jpeg << jpeg.size() - 2 << true;
            QTest::addRow("%s without its end marker, in one block", kind.first)
                << jpeg.chopped(2) << jpeg.size() << false;
            QTest::addRow("%s without the last byte of its end marker, in one block", kind.first)
                << jpeg.chopped(1) << jpeg.size() << false;
        }
    }
    void lastBytes()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(int, first);
        QFETCH(bool, shown);
        QVERIFY(std::min(first, jpeg.size()) >= 16 * 1024);
        for (const Reading& reading : kReadings) {
            const Outcome outcome = fed(jpeg, reading.goal, reading.box, first, first);
            QVERIFY2(outcome.reached == shown, qPrintable(QString("%1: %2").arg(reading.name, outcome.why)));
            if (!shown)
                QCOMPARE(outcome.why, QString("the JPEG picture is cut short: no end marker"));
        }
    }

    // A frame header of a baseline, an extended or a progressive picture wherever a marker may stand: one
    // picture has one frame. What follows a picture's end is left alone.
    // At an eighth of its size a progressive picture's scans of the coefficients it does not use are passed
    // over: what is shown is what libjpeg decodes of the whole stream at that scale, as Qt's own reader
    // gives it.
    void progressiveAtAnEighth_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::newRow("colour, 320 x 240") << detailed(QSize(320, 240), false);
        QTest::newRow("colour, 640 x 480") << detailed(QSize(640, 480), false);
        QTest::newRow("grey, 320 x 240") << detailed(QSize(320, 240), true);
    }
    void progressiveAtAnEighth()
    {
        QFETCH(QImage, image);
        const QByteArray jpeg = jpegWritten(image, true);
        const QSize eighth((image.width() + 7) / 8, (image.height() + 7) / 8);
        const Outcome shown = fed(jpeg, PictureDecoder::Goal::Picture, eighth, 64 * 1024, 64 * 1024);
        QVERIFY2(shown.reached, qPrintable(shown.why));
        QBuffer buffer;
        buffer.setData(jpeg);
        QImageReader reader(&buffer, "JPG");
        reader.setScaledSize(eighth);
        const QImage reference = reader.read().convertToFormat(QImage::Format_RGB32);
        const QImage ours = shown.image.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(ours.size(), reference.size());
        int worst = 0;
        for (int y = 0; y < ours.height(); ++y) {
            for (int x = 0; x < ours.width(); ++x) {
                const QRgb a = ours.pixel(x, y);
                const QRgb b = reference.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        }
        QVERIFY2(worst <= 2, qPrintable(QString("a channel differs by %1").arg(worst)));
    }

    void secondFrameRefused_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<bool>("shown");
        const QImage image = detailed(QSize(64, 48), false);
        const QByteArray baseline = jpegWritten(image, false);
        const QByteArray progressive = jpegWritten(image, true);
        QCOMPARE(progressive.count("\xFF\xDA"), 10);
        const auto frameEnd = [](const QByteArray& jpeg) {
            const int frame = std::max(jpeg.indexOf("\xFF\xC0"), jpeg.indexOf("\xFF\xC2"));
            return frame + 2 + (uchar(jpeg.at(frame + 2)) << 8 | uchar(jpeg.at(frame + 3)));
        };
        const auto secondScan = [](const QByteArray& jpeg) {
            return jpeg.indexOf("\xFF\xDA", jpeg.indexOf("\xFF\xDA") + 2);
        };
        for (const char kind : {'\xC0', '\xC1', '\xC2'}) {
            QByteArray frame("\xFF\xC0\x00\x11\x08\x00\x30\x00\x40\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01",
                             19);
            frame[1] = kind;
            const QString name = QString("frame header 0x%1").arg(uchar(kind), 2, 16);
            const auto row = [&](const QString& where, const QByteArray& bytes) {
                QTest::newRow(qPrintable(name + " " + where)) << bytes << false;
            };
            row("after the frame header", QByteArray(baseline).insert(frameEnd(baseline), frame));
            row("after the scan of a baseline picture", baseline.chopped(2) + frame + "\xFF\xD9");
            row("after the first scan of a progressive picture",
                QByteArray(progressive).insert(secondScan(progressive), frame));
            row("after the last scan of a progressive picture", progressive.chopped(2) + frame + "\xFF\xD9");
        }
        QTest::newRow("baseline picture, bytes after its end") << baseline + "\xFF\xC0 and more" << true;
        QTest::newRow("progressive picture, bytes after its end")
            << progressive + "\xFF\xC2 and more" << true;
    }
    void secondFrameRefused()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(bool, shown);
        for (const PictureDecoder::Goal goal : {PictureDecoder::Goal::Check, PictureDecoder::Goal::Picture}) {
            const Outcome outcome = decoded(jpeg, goal, QSize(240, 240));
            QCOMPARE(outcome.reached, shown);
            if (!shown)
                QCOMPARE(outcome.why, QString("the JPEG picture has a second frame header"));
        }
    }
};

QTEST_GUILESS_MAIN(TstPictureDecoder)
#include "tst_picturedecoder.moc"
