// Pictures made from small good ones (baseline, progressive, turned and grey JPEGs; grey, palette, RGBA
// and interlaced PNGs) by changing their headers, a few thousand of them from a fixed seed: whatever
// their bytes, the download's check, the preview's size, the thumbnail and the preview each answer,
// without a crash, within a memory bound per picture (generous: it catches a blow-up, not a greedy
// decoder). What the download keeps, every screen shows. JPEGs changed in their scan
// and what follows it, fed in blocks cut at random: the download's check, which passes over the coded
// data of a scan rather than decode it, keeps and refuses exactly what the preview's decoding does.
#include "CheckedFile.h"
#include "JpegEngine.h"
#include "PhotoImageProvider.h"
#include "PictureDecoder.h"
#include "SizedPictures.h"
#include "TestUtils.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

namespace {

constexpr int kMutationsPerSeed = 400;
constexpr int kScanMutationsPerSeed = 300;
constexpr int kSeconds = 60;
constexpr qint64 kPeakKb = (PictureDecoder::kMaxWholeBytes + 128LL * 1024 * 1024) / 1024;

// Names the picture that is still being read after kSeconds, once, so that the end of a test that a hang
// ran into its limit says which: a decoder that hangs never answers, so the watch is kept from another
// thread. The picture is left to go on: a sound one that is only slow on a loaded machine passes.
class Watchdog
{
public:
    Watchdog()
        : thread([this] {
              std::unique_lock<std::mutex> lock(mutex);
              while (!quit) {
                  if (!armed) {
                      changed.wait(lock);
                      continue;
                  }
                  if (changed.wait_until(lock, deadline) == std::cv_status::timeout && armed &&
                      std::chrono::steady_clock::now() >= deadline) {
                      std::fprintf(stderr, "%s: still being read after %d s\n", label.constData(), kSeconds);
                      armed = false;
                  }
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        changed.notify_all();
        thread.join();
    }
    void arm(const QByteArray& what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        label = what;
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
        armed = true;
        changed.notify_all();
    }
    void disarm()
    {
        std::lock_guard<std::mutex> lock(mutex);
        armed = false;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    QByteArray label;
    std::chrono::steady_clock::time_point deadline;
    bool armed = false;
    bool quit = false;
    std::thread thread;
};

// A small picture with detail in it, as a writer makes it.
QByteArray written(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(80);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QImage detailed(QImage::Format format)
{
    QImage image(48, 32, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 5, y * 7, (x * y) & 0xFF, 128 + (x + y) % 128));
    return image.convertToFormat(format);
}

// Where a picture's header ends: a JPEG's first scan header, a PNG's first image data chunk.
int headerEnd(const QByteArray& bytes)
{
    const int scan = bytes.indexOf("\xFF\xDA");
    const int data = bytes.indexOf("IDAT");
    const int end = bytes.startsWith("\x89PNG") ? data + 4 : scan + 14;
    return std::min(std::max(end, 16), int(bytes.size()));
}

// The PNG's chunks given their check values again, so that a changed header gets past them.
QByteArray withCheckValues(QByteArray bytes)
{
    for (int at = 8; at + 12 <= bytes.size();) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        if (length > quint32(bytes.size() - at - 12))
            break;
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + at + 4), length + 4));
        qToBigEndian<quint32>(crc, bytes.data() + at + 8 + length);
        at += 12 + int(length);
    }
    return bytes;
}

// Where the changes to a picture go.
enum class Reach
{
    Header, // mostly the header, which a reader sets itself up by
    Scan,   // a JPEG's first scan and what follows it: its coded data, fill bytes, markers, its end
};

// One to four changes: a byte set to a telling value or a random one, a field of two or four bytes set to
// a large or small size, bytes put in or taken out, a piece of the picture repeated further on (a second
// frame, a second header chunk, tables), or the end cut off. In a scan, also a run of fill bytes (before
// a marker, or standing for one coded 0xFF) and a marker.
QByteArray mutated(const QByteArray& seed, std::mt19937& random, Reach reach = Reach::Header)
{
    QByteArray bytes = seed;
    const auto pick = [&random](int below) { return below <= 0 ? 0 : int(random() % unsigned(below)); };
    static const unsigned char telling[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFE,
                                            0xFF, 0x10, 0x11, 0x22, 0x44, 0xC2};
    // Restarts, the end, the start, tables, frames, a scan, segments, and codes that are no marker.
    static const unsigned char markers[] = {0xD0, 0xD1, 0xD7, 0xD9, 0xD8, 0xC4, 0xDB, 0xDD, 0xC0,
                                            0xC2, 0xDA, 0xE1, 0xFE, 0xDC, 0x01, 0x60, 0xFF, 0x00};
    const bool inScan = reach == Reach::Scan;
    for (int n = 1 + pick(4); n > 0 && bytes.size() > 8; --n) {
        const int header = headerEnd(bytes);
        // Where pieces go and the end is cut.
        const int later = inScan ? std::max(2, int(bytes.indexOf("\xFF\xDA"))) : header;
        const int at = inScan ? later + pick(bytes.size() - later) : 2 + pick(header - 2);
        switch (pick(inScan ? 12 : 10)) {
        case 0:
        case 1:
        case 2:
            bytes[at] = char(telling[pick(int(sizeof telling))]);
            break;
        case 3:
            bytes[at] = char(random());
            break;
        case 4: {
            static const quint32 sizes[] = {0, 1, 8, 255, 4096, 20000, 20001, 65535, 0x7FFFFFFF, 0xFFFFFFFF};
            const quint32 value = sizes[pick(int(sizeof sizes / sizeof *sizes))];
            if (pick(2) == 0 && at + 2 <= bytes.size())
                qToBigEndian<quint16>(quint16(value), bytes.data() + at);
            else if (at + 4 <= bytes.size())
                qToBigEndian<quint32>(value, bytes.data() + at);
            break;
        }
        case 5:
            bytes.insert(at, QByteArray(1 + pick(16), char(random())));
            break;
        case 6:
            bytes.remove(at, 1 + pick(16));
            break;
        case 7:
        case 8: {
            const int from = inScan ? 2 + pick(bytes.size() - 2) : at;
            const QByteArray piece = bytes.mid(from, 4 + pick(40));
            bytes.insert(later + pick(bytes.size() - later), piece);
            break;
        }
        case 10: {
            const int count = 1 + pick(pick(2) == 0 ? 16 : pick(4) > 0 ? 40000 : 400000);
            bytes.insert(at, QByteArray(count, '\xFF') + QByteArray(pick(2), '\0'));
            break;
        }
        case 11:
            bytes.insert(at, QByteArray(1, '\xFF') + char(markers[pick(int(sizeof markers))]));
            break;
        default:
            bytes.truncate(later + pick(bytes.size() - later));
            break;
        }
    }
    return bytes.startsWith("\x89PNG") && pick(2) == 0 ? withCheckValues(bytes) : bytes;
}

// A picture of noise, which a JPEG codes in more bytes than the decoder takes in one block.
QImage noisy(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            image.setPixel(x, y, qRgb(int(state >> 24), int(state >> 16) & 0xFF, (x * y) & 0xFF));
        }
    }
    return image.convertToFormat(format);
}

// What the decoder answers for a picture: "kept", or why not; and the bytes its JPEG engine handed
// libjpeg meanwhile, each time again when it took them up again.
struct Answer
{
    QString outcome;
    qint64 handed = 0;
};

// The JPEG with a restart interval of one group of blocks: its coded data, which holds no restart
// marker, is what libjpeg looks for one in.
QByteArray withRestartInterval(const QByteArray& jpeg)
{
    return jpeg.left(2) + QByteArray("\xFF\xDD\x00\x04\x00\x01", 6) + jpeg.mid(2);
}

// The decoder's answer for the bytes fed in blocks of random sizes, up to more than it hands libjpeg at
// once.
Answer answer(const QByteArray& bytes, PictureDecoder::Goal goal, std::mt19937& random,
              const QSize& box = QSize(4096, 4096))
{
    const qint64 before = jpegBytesHanded();
    PictureDecoder decoder(goal, box);
    for (int at = 0; at < bytes.size() && !decoder.isDone() && !decoder.hasFailed();) {
        const int block = std::min(1 + int(random() % (24 * 1024)), bytes.size() - at);
        decoder.feed(bytes.constData() + at, block);
        at += block;
    }
    Answer answer;
    answer.outcome = decoder.finish() ? QStringLiteral("kept") : decoder.errorText();
    answer.handed = jpegBytesHanded() - before;
    return answer;
}

} // namespace

class TstPictureFuzz : public QObject
{
    Q_OBJECT
private slots:
    void mutatedHeadersAreBounded_data()
    {
        QTest::addColumn<QByteArray>("seed");
        const QImage colour = detailed(QImage::Format_RGB32);
        QTest::newRow("baseline JPEG") << written(colour, "JPG");
        QTest::newRow("progressive JPEG") << written(colour, "JPG", true);
        QTest::newRow("JPEG the camera turned") << testutils::withOrientation(written(colour, "JPG"), 6);
        QTest::newRow("grey JPEG") << written(detailed(QImage::Format_Grayscale8), "JPG");
        QTest::newRow("grey PNG") << written(detailed(QImage::Format_Grayscale8), "PNG");
        QTest::newRow("palette PNG") << written(detailed(QImage::Format_Indexed8), "PNG");
        QTest::newRow("RGBA PNG") << written(detailed(QImage::Format_ARGB32), "PNG");
        QTest::newRow("interlaced PNG") << testutils::pngOf(testutils::PngShape{48, 32, 8, 2, true});
    }
    void mutatedHeadersAreBounded()
    {
        QFETCH(QByteArray, seed);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath("n_ab_P1.jpg");
        const QString target = folder.filePath("n_ab_P2.jpg");
        std::mt19937 random(20240101u + quint32(qHash(QByteArray(QTest::currentDataTag()))));
        Watchdog watchdog;
        int kept = 0;
        int shown = 0;
        for (int i = 0; i < kMutationsPerSeed; ++i) {
            const QByteArray bytes = mutated(seed, random);
            const QByteArray label = QByteArray(QTest::currentDataTag()) + " #" + QByteArray::number(i) +
                                     ": " + bytes.left(64).toHex();
            {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                QCOMPARE(file.write(bytes), qint64(bytes.size()));
            }
            watchdog.arm(label);
            const testutils::PeakMemory memory;
            CheckedFile download(target, CheckedFile::Content::Picture);
            QVERIFY(download.open());
            for (int at = 0; at < bytes.size(); at += 4096)
                QVERIFY(download.append(bytes.constData() + at, std::min(4096, bytes.size() - at)));
            const bool isKept = download.commit();
            const QSize size = PhotoImageProvider::shownSize(path);
            const QImage thumbnail = PhotoImageProvider::read(path, QSize(240, 240));
            const QImage preview = PhotoImageProvider::read(path, QSize(4096, 4096));
            const qint64 grownKb = memory.growthKb();
            watchdog.disarm();
            QVERIFY2(grownKb < kPeakKb,
                     qPrintable(QString("%1: peak grew by %2 KB").arg(label.constData()).arg(grownKb)));
            if (isKept) {
                ++kept;
                QVERIFY2(size.isValid() && !thumbnail.isNull() && !preview.isNull(), label.constData());
                QFile::remove(target);
            }
            if (!preview.isNull()) {
                ++shown;
                QVERIFY2(preview.depth() <= 32, label.constData());
                QVERIFY2(thumbnail.width() <= 240 && thumbnail.height() <= 240, label.constData());
            }
        }
        qInfo("%d of %d kept at download, %d shown", kept, kMutationsPerSeed, shown);
    }

    void checkAgreesWithDecoding_data()
    {
        QTest::addColumn<QByteArray>("seed");
        QTest::newRow("baseline JPEG") << written(noisy(240, 160, QImage::Format_RGB32), "JPG");
        QTest::newRow("grey JPEG") << written(noisy(256, 160, QImage::Format_Grayscale8), "JPG");
        QTest::newRow("progressive JPEG") << written(noisy(240, 160, QImage::Format_RGB32), "JPG", true);
        QTest::newRow("JPEG whose restart markers are missing")
            << withRestartInterval(written(noisy(240, 160, QImage::Format_RGB32), "JPG"));
    }
    void checkAgreesWithDecoding()
    {
        QFETCH(QByteArray, seed);
        QVERIFY(seed.size() > 16 * 1024);
        std::mt19937 random(20240101u + quint32(qHash(QByteArray(QTest::currentDataTag()))));
        Watchdog watchdog;
        int kept = 0;
        for (int i = 0; i < kScanMutationsPerSeed; ++i) {
            const QByteArray bytes = mutated(seed, random, Reach::Scan);
            const QByteArray label = QByteArray(QTest::currentDataTag()) + " #" + QByteArray::number(i);
            watchdog.arm(label);
            const Answer check = answer(bytes, PictureDecoder::Goal::Check, random);
            const Answer picture = answer(bytes, PictureDecoder::Goal::Picture, random);
            // At an eighth of its size a progressive picture's scans of coefficients it does not use are
            // passed over: kept or refused alike all the same.
            const Answer thumbnail = answer(bytes, PictureDecoder::Goal::Picture, random, QSize(30, 20));
            watchdog.disarm();
            QVERIFY2(thumbnail.outcome == picture.outcome,
                     qPrintable(QString("%1: the thumbnail says \"%2\", the preview \"%3\"")
                                    .arg(label.constData(), thumbnail.outcome, picture.outcome)));
            // A scan after the one scan is refused by the check at its marker, and by decoding once
            // it has read the scan's header, which may be refused first.
            const bool secondScan =
                check.outcome == "the JPEG picture cannot be decoded: Didn't expect more than one scan" &&
                picture.outcome != "kept";
            QVERIFY2(check.outcome == picture.outcome || secondScan,
                     qPrintable(QString("%1: the check says \"%2\", decoding \"%3\"")
                                    .arg(label.constData(), check.outcome, picture.outcome)));
            // Each byte is read about once, wherever the blocks cut it and whatever runs it holds, and
            // libjpeg never waits with more unread than a segment.
            for (const Answer& reading : {check, picture, thumbnail}) {
                QVERIFY2(reading.handed <= 2 * bytes.size(),
                         qPrintable(QString("%1: %2 bytes handed to libjpeg for %3")
                                        .arg(label.constData())
                                        .arg(reading.handed)
                                        .arg(bytes.size())));
                QVERIFY2(!reading.outcome.contains("leaves libjpeg waiting"),
                         qPrintable(label + ": " + reading.outcome));
            }
            kept += check.outcome == "kept" ? 1 : 0;
        }
        qInfo("%d of %d kept %d bytes", kept, kScanMutationsPerSeed, int(seed.size()));
    }
};

QTEST_MAIN(TstPictureFuzz)
#include "tst_picturefuzz.moc"
