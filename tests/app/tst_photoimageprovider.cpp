// PhotoImageProvider: a file that is no JPEG or PNG, one without a header within the bytes looked
// through, a picture larger than a camera makes, or one its decoder would hold whole in more memory than
// allowed, fails, logged, without being decoded, whatever size is asked; what its decoder bounds (scans,
// chunks, segments kept, a second frame header) is bounded wherever the picture goes: at download, as a
// thumbnail, for its size and as a preview; a picture cut short, or one that cannot be decoded as it
// arrives, is refused alike at download and on the screens, and so is one whose memory fits only beside a
// thumbnail; a photo is decoded at no more than the asked size, turned as the camera recorded it as its
// rows come, with no turned copy beside it; a cancelled request stops at its next row, a PNG's as a
// JPEG's; a photo's file that is not a regular file fails at once.
// PhotoImage reads a picture's size on a worker and answers it queued, never to an owner that is gone.
#include "CameraPhotos.h"
#include "CheckedFile.h"
#include "LogCapture.h"
#include "NamedPipe.h"
#include "PhotoImage.h"
#include "PhotoImageProvider.h"
#include "PictureDecoder.h"
#include "SizedPictures.h"
#include "TestLimit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTransform>
#include <QtTest>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testutils::LogCapture;

namespace {

// Keeps every thread of the global pool busy until released, so that work queued on it waits.
class BusyPool
{
public:
    BusyPool() : threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < threads; ++i)
            QThreadPool::globalInstance()->start([this] {
                started.release();
                gate.acquire();
                ended.release();
            });
        started.acquire(threads);
    }
    ~BusyPool() { release(); }
    void release()
    {
        gate.release(threads);
        ended.acquire(threads);
        threads = 0;
    }

private:
    int threads;
    QSemaphore started;
    QSemaphore gate;
    QSemaphore ended;
};

// What a picture's header says of it: the PNG's bits a sample and colours, or whether the JPEG's frame
// is a progressive one; so that a row's picture is what its name says.
QString kindOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG"))
        return uchar(bytes.at(24)) == 16 ? "16-bit PNG" : bytes.at(25) == 0 ? "grey PNG" : "PNG";
    return bytes.contains("\xFF\xC2") && !bytes.contains("\xFF\xC0") ? "progressive JPEG" : "JPEG";
}

// The marked quarter of a camera photo: red, or dark grey.
bool isMarked(QRgb c)
{
    const bool red = qRed(c) > 150 && qGreen(c) < 100;
    const bool dark = qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) < 100;
    return red || dark;
}

// A small JPEG (8 x 8, grey, baseline) with a second frame header after its scan.
QByteArray withSecondFrame(const QByteArray& frame)
{
    return testutils::jpeg(137, 's').chopped(2) + frame + QByteArray("\xFF\xD9", 2);
}

// The download's check of a picture received in blocks: whether it was kept, and why not.
bool downloaded(const QByteArray& bytes, const QString& target, QString& why)
{
    CheckedFile file(target, CheckedFile::Content::Picture);
    if (!file.open()) {
        why = file.errorText();
        return false;
    }
    for (int at = 0; at < bytes.size(); at += 64 * 1024)
        file.append(bytes.constData() + at, std::min(64 * 1024, bytes.size() - at));
    const bool kept = file.commit();
    why = file.errorText();
    return kept;
}

// Runs the download's check, the thumbnail, the preview's size and the preview of a picture in a child
// process: empty when they all returned, or how the child ended (a crash, or a sanitizer's report, which
// ends it with a failure status).
QString endOfAChildDecoding(const QByteArray& bytes, const QString& path, const QString& target)
{
    const pid_t child = fork();
    if (child < 0)
        return QStringLiteral("no child process");
    if (child == 0) {
        QString why;
        downloaded(bytes, target, why);
        QFile::remove(target);
        PhotoImageProvider::read(path, QSize(240, 240));
        PhotoImageProvider::shownSize(path);
        PhotoImageProvider::read(path, QSize(4096, 4096));
        std::_Exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return QStringLiteral("the child was lost");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return QString();
    return WIFSIGNALED(status) ? QString("ended by signal %1").arg(WTERMSIG(status))
                               : QString("ended with status %1").arg(WEXITSTATUS(status));
}

// A JPEG coded with arithmetic coding, as libjpeg-turbo's own encoder writes it (few programs do): a
// picture of 1200 x 900 pixels with a camera's detail, baseline or progressive. Empty, with why, when the
// encoder cannot be run.
QByteArray arithmeticJpeg(const QString& folder, bool progressive, QString& why)
{
    QImage image(1200, 900, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x / 4 + y * 3) & 0xFF, (x * 7 ^ y) & 0xFF, (x + y / 2) & 0xFF));
    const QString source = folder + "/arithmetic.ppm";
    const QString coded = folder + "/arithmetic.jpg";
    if (!image.save(source, "PPM")) {
        why = "the picture cannot be written";
        return QByteArray();
    }
    QStringList arguments{"-arithmetic", "-outfile", coded, source};
    if (progressive)
        arguments.prepend("-progressive");
    QProcess encoder;
    encoder.start("cjpeg", arguments);
    if (!encoder.waitForFinished(testutils::untilTestLimit) || encoder.exitStatus() != QProcess::NormalExit ||
        encoder.exitCode() != 0) {
        why = "cjpeg (libjpeg-turbo-progs) did not run: " + encoder.errorString() + " " +
              QString::fromLocal8Bit(encoder.readAllStandardError());
        return QByteArray();
    }
    QFile file(coded);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TstPhotoImageProvider : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir folder;
    QMap<QString, QByteArray> photos;
    int written = 0;

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // The photo's file written under name, and where its download goes (the folder made, no file left
    // there by an earlier row): false when either cannot be.
    bool placed(const QString& name, const QByteArray& bytes, QString& path, QString& target)
    {
        path = write(name, bytes);
        target = folder.filePath("download/" + name);
        QFile::remove(target);
        return !path.isEmpty() && QDir().mkpath(QFileInfo(target).path()) && !QFile::exists(target);
    }

    // The picture the provider answers for a file at a requested size, and its error.
    static QImage request(PhotoImageProvider& provider, const QString& path, const QSize& requested,
                          QString& error)
    {
        const QUrl address(PhotoImageProvider::addressOf(QUrl::fromLocalFile(path).toString()));
        if (address.scheme() != "image" || address.host() != PhotoImageProvider::name)
            return QImage();
        // The id as the engine hands it over: what follows the provider's name.
        const QString id = address.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, requested));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        if (!finished.wait(testutils::untilTestLimit))
            return QImage();
        error = response->errorString();
        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
        return factory ? factory->image() : QImage();
    }

private slots:
    void initTestCase() { QVERIFY(folder.isValid()); }

    void oversizedPictureFailsUndecoded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal");
        const QString camera = "the picture is larger than a camera makes";
        const QString whole = "the picture takes too much memory to decode whole";
        const QString other = "the content is not a JPEG or PNG picture";
        using testutils::jpegOf;
        using testutils::JpegShape;
        using testutils::pngOf;
        using testutils::PngShape;
        const QVector<QPair<int, int>> threeFull{{1, 1}, {1, 1}, {1, 1}};
        // Downloaded files are named as JPEG whatever they hold.
        QTest::newRow("PNG of 60,000 x 60,000 pixels") << testutils::pngOfSize(60000, 60000) << camera;
        QTest::newRow("JPEG of 60,000 x 60,000 pixels") << testutils::jpegOfSize(60000, 60000) << camera;
        QTest::newRow("JPEG of 20,000 x 20,001 pixels") << testutils::jpegOfSize(20000, 20001) << camera;
        // Within the camera's bounds, but held whole by their decoder in more memory than allowed: a JPEG's
        // coefficients for every component, an interlaced PNG's pixels.
        QTest::newRow("interlaced 8-bit RGBA PNG of 10,000 x 10,000 pixels")
            << testutils::pngOf(PngShape{10000, 10000, 8, 6, true}) << whole + ": interlaced PNG";
        QTest::newRow("interlaced 8-bit RGBA PNG of 8192 x 8193 pixels")
            << pngOf(PngShape{8192, 8193, 8, 6, true}) << whole + ": interlaced PNG";
        QTest::newRow("progressive JPEG of 16,000 x 12,000 pixels")
            << testutils::jpegOfSize(16000, 12000, true) << whole + ": progressive JPEG";
        QTest::newRow("baseline JPEG of one component a scan, 20,000 x 10,000 pixels")
            << jpegOf(JpegShape{20000, 10000, threeFull, false, true})
            << whole + ": JPEG whose first scan holds 1 of its 3 components";
        QTest::newRow("baseline JPEG of one component a scan, 8000 x 6000 pixels")
            << jpegOf(JpegShape{8000, 6000, threeFull, false, true}) << whole;
        QTest::newRow("CMYK progressive JPEG of 8192 x 8192 pixels")
            << jpegOf(JpegShape{8192, 8192, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, true, false}) << whole;
        // Other formats go to no reader: an icon that says 256 x 256 and holds a 16-bit PNG, a drawing
        // whose reader parses all of it for its size.
        QTest::newRow("icon holding a 16-bit PNG of 8192 x 4096 pixels")
            << testutils::icoHolding(pngOf(PngShape{8192, 4096, 16, 6, false})) << other;
        QTest::newRow("SVG drawing of 40 MB") << testutils::svgOfSize(40 * 1024 * 1024) << other;
        // No header within the bytes a header is looked for in.
        QTest::newRow("JPEG start and 16 MB of fill bytes")
            << QByteArray("\xFF\xD8", 2) + QByteArray(16 * 1024 * 1024, char(0xFF))
            << QString("no header within %1 bytes").arg(PictureDecoder::kMaxHeaderBytes);
    }
    void oversizedPictureFailsUndecoded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        const QString path = write("n_ab_P1.jpg", bytes);
        QVERIFY(!path.isEmpty());
        const testutils::PeakMemory memory;
        PhotoImageProvider provider;
        // The thumbnail, the preview, and a request for the whole picture.
        for (const QSize& requested : {QSize(240, 240), QSize(4096, 4096), QSize()}) {
            LogCapture log;
            QString error;
            QVERIFY(request(provider, path, requested, error).isNull());
            QVERIFY2(error.contains(refusal), qPrintable(error));
            QVERIFY2(log.all().contains("PhotoImageProvider: cannot show") && log.all().contains(path),
                     qPrintable(log.all()));
        }
        QString why;
        QVERIFY(!PhotoImageProvider::shownSize(path, &why).isValid());
        QVERIFY2(why.contains(refusal), qPrintable(why));
        const qint64 grown = memory.growthKb();
        QVERIFY(grown >= 0);
        QVERIFY2(grown < 200 * 1024, qPrintable(QString("peak grew by %1 KB").arg(grown)));
    }

    // What its decoder bounds is bounded wherever a picture goes: the download's check, the thumbnail,
    // the preview's size and the preview each refuse it, or decode it within the bound in memory. Each
    // figure is printed, its time too (a decoding that never ends fails at the test's limit). Where a row
    // says so, the decodings first run in a child process, which must end as they return: no crash and no
    // sanitizer's report, whatever the words of the refusal.
    void boundedWhereverItGoes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal"); // a pattern of the reasons; empty: kept and shown
        QTest::addColumn<QSize>("size");      // the preview's size, from the header; invalid: refused
        QTest::addColumn<int>("peakMb");
        QTest::addColumn<bool>("inAChild");
        using testutils::jpegOf;
        using testutils::JpegShape;
        using testutils::pngOf;
        using testutils::PngShape;
        const QString second = "the JPEG picture has a second frame header";
        // A second frame header after the scan, of a component sampled 0 times: a progressive one of
        // one component, or one of three. The size is read from the header alone, before it.
        QTest::newRow("JPEG with a progressive second frame after its scan")
            << withSecondFrame(QByteArray("\xFF\xC2\x00\x0B\x08\x00\x08\x00\x08\x01\x01\x00\x00", 13))
            << second << QSize(8, 8) << 64 << true;
        QTest::newRow("JPEG with a second frame of three components after its scan")
            << withSecondFrame(QByteArray(
                   "\xFF\xC0\x00\x11\x08\x00\x08\x00\x08\x03\x01\x11\x00\x02\x00\x00\x03\x11\x00", 19))
            << second << QSize(8, 8) << 64 << true;
        // Each scan is a pass over the whole picture. The larger one's coefficients (256 MB less 60 KB) and
        // the preview's picture are beyond the memory allowed: it is refused alike everywhere, a thumbnail
        // too, though its own picture is small. The other's memory is within the bound at any size, and
        // its scans beyond it: its size is read, but it is shown nowhere.
        QTest::newRow("progressive JPEG of 11,584 x 11,584 pixels in 10,000 scans")
            << jpegOf(JpegShape{11584, 11584, {{1, 1}}, true, false, 10000})
            << "the picture takes too much memory to decode whole: progressive JPEG, 11584 x 11584" << QSize()
            << 320 << false;
        // Its coefficients (245 MB) fit beside a thumbnail, not beside the preview's picture: it is
        // refused alike everywhere.
        QTest::newRow("progressive grey JPEG of 11,336 x 11,336 pixels")
            << jpegOf(JpegShape{11336, 11336, {{1, 1}}, true, false})
            << "the picture takes too much memory to decode whole: progressive JPEG, 11336 x 11336" << QSize()
            << 64 << false;
        QTest::newRow("progressive JPEG of 11,000 x 11,000 pixels in 10,000 scans")
            << jpegOf(JpegShape{11000, 11000, {{1, 1}}, true, false, 10000})
            << QString("the JPEG picture has more than %1 scans").arg(PictureDecoder::kMaxScans)
            << QSize(11000, 11000) << 320 << false;
        // Rows scaled as they come, whatever their bits: none held whole.
        const QSize large(20000, 10000);
        QTest::newRow("grey PNG of 20,000 x 10,000 pixels")
            << pngOf(PngShape{20000, 10000, 8, 0, false}) << "" << large << 64 << false;
        QTest::newRow("palette PNG of 20,000 x 10,000 pixels")
            << pngOf(PngShape{20000, 10000, 8, 3, false}) << "" << large << 64 << false;
        QTest::newRow("1-bit PNG of 20,000 x 10,000 pixels")
            << pngOf(PngShape{20000, 10000, 1, 0, false}) << "" << large << 64 << false;
        QTest::newRow("16-bit RGBA PNG of 8192 x 4096 pixels")
            << pngOf(PngShape{8192, 4096, 16, 6, false}) << "" << QSize(8192, 4096) << 64 << false;
        // Text chunks are never read.
        QTest::newRow("16 x 16 PNG with 50 zTXt chunks of 7.9 MB")
            << pngOf(PngShape{16, 16, 8, 6, false}, 50, 7900 * 1000) << "" << QSize(16, 16) << 64 << false;
        // What a decoding holds at once counts under one bound: a 1-bit palette picture held whole at
        // four bytes a pixel, 256 MB at its bound, and the picture made from it. Within the bound with the
        // largest picture a screen asks for, it is shown everywhere.
        QTest::newRow("interlaced 1-bit palette PNG held whole in 256 MB, 8192 x 8192 pixels")
            << pngOf(PngShape{8192, 8192, 1, 3, true})
            << "the picture takes too much memory to decode whole: interlaced PNG" << QSize() << 64 << false;
        QTest::newRow("interlaced 1-bit palette PNG held whole in 192 MB, 8192 x 6144 pixels")
            << pngOf(PngShape{8192, 6144, 1, 3, true}) << "" << QSize(8192, 6144) << 320 << false;
        // Held whole in 192 MB, and the preview's picture of 64 MB beside it: beyond the bound, it is
        // refused as a thumbnail too, whose own picture would fit.
        QTest::newRow("interlaced 8-bit RGBA PNG held whole in 192 MB, 7100 x 7100 pixels")
            << pngOf(PngShape{7100, 7100, 8, 6, true})
            << "the picture takes too much memory to decode whole: interlaced PNG, 7100 x 7100" << QSize()
            << 64 << false;
        // Only the segments before the first scan are kept: 2,000 of 64 KB after it are passed over.
        QByteArray padded = jpegOf(JpegShape{64, 64, {{1, 1}}, true, false});
        const QByteArray app1 = QByteArray("\xFF\xE1\xFF\xFF", 4) + QByteArray(65533, 'x');
        padded.insert(padded.size() - 2, app1.repeated(2000));
        QTest::newRow("progressive JPEG with 2,000 APP1 segments after its first scan, 131 MB")
            << padded << "" << QSize(64, 64) << 64 << false;
    }
    void boundedWhereverItGoes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        QFETCH(QSize, size);
        QFETCH(int, peakMb);
        QFETCH(bool, inAChild);
        QString path;
        QString target;
        QVERIFY(placed("n_ab_P2.jpg", bytes, path, target));
        if (inAChild) {
            const QString end = endOfAChildDecoding(bytes, path, target);
            QVERIFY2(end.isEmpty(), qPrintable("the decodings did not return: " + end));
        }
        PhotoImageProvider provider;
        for (const QString where : {"download", "thumbnail", "preview size", "preview"}) {
            const testutils::PeakMemory memory;
            QElapsedTimer timer;
            timer.start();
            QString why;
            bool shown = false;
            if (where == "download") {
                shown = downloaded(bytes, target, why);
                QCOMPARE(QFile::exists(target), shown);
                QFile::remove(target);
            } else if (where == "preview size") {
                const QSize read = PhotoImageProvider::shownSize(path, &why);
                QCOMPARE(read, size);
                shown = read.isValid();
            } else {
                const QSize box = where == "thumbnail" ? QSize(240, 240) : QSize(4096, 4096);
                const QImage image = request(provider, path, box, why);
                shown = !image.isNull();
                if (shown)
                    QCOMPARE(image.size(), size.scaled(box.boundedTo(size), Qt::KeepAspectRatio));
            }
            const qint64 ms = timer.elapsed();
            const qint64 grownKb = memory.growthKb();
            qInfo().noquote() << QString("%1: %2 in %3 s, peak %4 MB")
                                     .arg(where, shown ? "shown" : "refused: " + why)
                                     .arg(ms / 1000.0, 0, 'f', 2)
                                     .arg(grownKb / 1024);
            if (where != "preview size") {
                QCOMPARE(shown, refusal.isEmpty());
                QVERIFY2(why.contains(QRegularExpression(refusal)), qPrintable(why));
            }
            QVERIFY(grownKb >= 0);
            QVERIFY2(grownKb < peakMb * 1024,
                     qPrintable(QString("%1: peak grew by %2 KB").arg(where).arg(grownKb)));
        }
    }

    // A picture is kept and shown only when every row of it arrived, and only what can be decoded as it
    // arrives: a PNG whose image data ends before its last row (its end chunk after it all the same), a
    // JPEG whose bytes end in its image data, and an arithmetic-coded JPEG are refused at download, as a
    // thumbnail and as a preview, in the same words. The preview's size is read from the header alone.
    void refusedAlikeEverywhere_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QSize>("size"); // the preview's size; invalid: refused
        using testutils::PngShape;
        const QString rows = "the PNG picture is cut short: its image data ends before its last row";
        QTest::newRow("grey PNG of 64 x 64 pixels holding 10 rows")
            << testutils::pngOf(PngShape{64, 64, 8, 0, false, 10}) << rows << QSize(64, 64);
        QTest::newRow("RGB PNG of 4000 x 3000 pixels holding 100 rows")
            << testutils::pngOf(PngShape{4000, 3000, 8, 2, false, 100}) << rows << QSize(4000, 3000);
        // Of its 5625 rows over the seven passes, the last pass's 1500 hold every other row.
        QTest::newRow("interlaced RGB PNG of 4000 x 3000 pixels holding 5000 of its pass rows")
            << testutils::pngOf(PngShape{4000, 3000, 8, 2, true, 5000}) << rows << QSize(4000, 3000);
        const QString jpegCut = "the JPEG picture is cut short: no end marker";
        for (const QString kind : {"JPEG", "progressive JPEG"}) {
            const QByteArray photo = testutils::cameraPhoto(640, 480, kind);
            QTest::newRow(qPrintable(kind + " of 640 x 480 pixels cut in its image data"))
                << photo.left(photo.size() * 3 / 5) << jpegCut << QSize(640, 480);
        }
        const QString arithmetic =
            "the JPEG picture is arithmetic-coded, which libjpeg cannot decode as its bytes arrive";
        for (const bool progressive : {false, true}) {
            QString why;
            const QByteArray coded = arithmeticJpeg(folder.path(), progressive, why);
            QVERIFY2(!coded.isEmpty(), qPrintable(why));
            QTest::newRow(progressive ? "progressive arithmetic-coded JPEG" : "arithmetic-coded JPEG")
                << coded << arithmetic << QSize();
        }
    }
    void refusedAlikeEverywhere()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        QFETCH(QSize, size);
        QString path;
        QString target;
        QVERIFY(placed("n_ab_P3.jpg", bytes, path, target));
        QString why;
        QVERIFY(!downloaded(bytes, target, why));
        QCOMPARE(why, refusal);
        QVERIFY(!QFile::exists(target));
        PhotoImageProvider provider;
        for (const QSize& box : {QSize(240, 240), QSize(4096, 4096)}) {
            QString error;
            QVERIFY(request(provider, path, box, error).isNull());
            QCOMPARE(error, refusal);
        }
        const QSize read = PhotoImageProvider::shownSize(path, &why);
        QCOMPARE(read, size);
        if (!size.isValid())
            QCOMPARE(why, refusal);
    }

    void decodedAtTheAskedSize_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("decoded");
        QTest::addColumn<QSize>("shown");
        const QSize camera(4032, 3024);
        const QSize large(8000, 6000);
        QTest::newRow("thumbnail of a 12 MP photo")
            << "JPEG" << camera << 1 << QSize(240, 240) << QSize(240, 180) << camera;
        QTest::newRow("preview of a 12 MP photo: whole")
            << "JPEG" << camera << 1 << QSize(4096, 4096) << camera << camera;
        QTest::newRow("preview of a 48 MP photo")
            << "JPEG" << large << 1 << QSize(4096, 4096) << QSize(4096, 3072) << large;
        QTest::newRow("bounded by its width alone")
            << "JPEG" << camera << 1 << QSize(1008, 0) << QSize(1008, 756) << camera;
        QTest::newRow("thumbnail of a photo the camera turned a quarter")
            << "JPEG" << camera << 6 << QSize(240, 240) << QSize(180, 240) << camera.transposed();
        QTest::newRow("preview of a 48 MP photo the camera turned a quarter")
            << "JPEG" << large << 6 << QSize(4096, 4096) << QSize(3072, 4096) << large.transposed();
        QTest::newRow("thumbnail of a photo the camera turned a quarter the other way")
            << "JPEG" << camera << 8 << QSize(240, 240) << QSize(180, 240) << camera.transposed();
        QTest::newRow("preview of a 12 MP photo the camera turned upside down")
            << "JPEG" << camera << 3 << QSize(4096, 4096) << camera << camera;
        // Held whole by the decoder (its coefficients), within the memory allowed.
        QTest::newRow("preview of a progressive 48 MP photo")
            << "progressive JPEG" << large << 1 << QSize(4096, 4096) << QSize(4096, 3072) << large;
        const QSize wide(6000, 4000);
        QTest::newRow("thumbnail of a progressive 24 MP photo")
            << "progressive JPEG" << wide << 1 << QSize(240, 240) << QSize(240, 160) << wide;
        QTest::newRow("preview of a progressive 24 MP photo")
            << "progressive JPEG" << wide << 1 << QSize(4096, 4096) << QSize(4096, 2731) << wide;
        QTest::newRow("thumbnail of a progressive 24 MP photo the camera turned a quarter")
            << "progressive JPEG" << wide << 6 << QSize(240, 240) << QSize(160, 240) << wide.transposed();
        // Scaled as their rows come, whatever their bits, as a baseline JPEG.
        QTest::newRow("thumbnail of a 16-bit PNG") << "16-bit PNG" << QSize(2000, 1500) << 1
                                                   << QSize(240, 240) << QSize(240, 180) << QSize(2000, 1500);
        QTest::newRow("thumbnail of a 12 MP PNG")
            << "PNG" << camera << 1 << QSize(240, 240) << QSize(240, 180) << camera;
        QTest::newRow("preview of a 12 MP PNG: whole")
            << "PNG" << camera << 1 << QSize(4096, 4096) << camera << camera;
        QTest::newRow("thumbnail of a 12 MP grey PNG")
            << "grey PNG" << camera << 1 << QSize(240, 240) << QSize(240, 180) << camera;
        QTest::newRow("preview of a 12 MP grey PNG: whole")
            << "grey PNG" << camera << 1 << QSize(4096, 4096) << camera << camera;
    }
    void decodedAtTheAskedSize()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, stored);
        QFETCH(int, orientation);
        QFETCH(QSize, requested);
        QFETCH(QSize, decoded);
        QFETCH(QSize, shown);
        const QString key = QString("%1 %2x%3").arg(kind).arg(stored.width()).arg(stored.height());
        if (!photos.contains(key))
            photos.insert(key, testutils::cameraPhoto(stored.width(), stored.height(), kind));
        QCOMPARE(kindOf(photos.value(key)), kind);
        const QByteArray bytes =
            orientation == 1 ? photos.value(key) : testutils::withOrientation(photos.value(key), orientation);
        const QString path = write(QString("scavo #%1 ? 50%.jpg").arg(++written), bytes);
        QVERIFY(!path.isEmpty());
        QCOMPARE(PhotoImageProvider::shownSize(path), shown);

        PhotoImageProvider provider;
        QString error;
        const QImage image = request(provider, path, requested, error);
        QVERIFY2(!image.isNull(), qPrintable(error));
        QCOMPARE(image.size(), decoded);
        // What it takes in memory: no more than its pixels at four bytes, within the asked box.
        QVERIFY(image.sizeInBytes() <= qint64(decoded.width()) * decoded.height() * 4);
        if (requested.width() > 0 && requested.height() > 0)
            QVERIFY(image.sizeInBytes() <= qint64(requested.width()) * requested.height() * 4);
        // The marked corner is where the camera's turn puts it: top left as stored, top right after a
        // quarter, bottom left after a quarter the other way, bottom right upside down.
        const int near = decoded.width() / 10;
        const int farX = decoded.width() - 1 - near;
        const int farY = decoded.height() - 1 - near;
        const QPoint marked = orientation == 6   ? QPoint(farX, near)
                              : orientation == 8 ? QPoint(near, farY)
                              : orientation == 3 ? QPoint(farX, farY)
                                                 : QPoint(near, near);
        QVERIFY(isMarked(image.pixel(marked)));
        QVERIFY(!isMarked(image.pixel(decoded.width() - 1 - marked.x(), decoded.height() - 1 - marked.y())));
    }

    // A photo the camera turned or mirrored is shown so, its rows put where the turn takes them as they
    // are decoded: its preview is the upright one turned, pixel for pixel, and peaks at about what the
    // upright one does, the picture held once (not beside a turned copy of it). So is its thumbnail.
    void turnedAsItIsDecoded_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::newRow("upright") << 1;
        QTest::newRow("mirrored") << 2;
        QTest::newRow("upside down") << 3;
        QTest::newRow("mirrored upside down") << 4;
        QTest::newRow("turned a quarter and mirrored") << 5;
        QTest::newRow("turned a quarter clockwise, as a phone held upright") << 6;
        QTest::newRow("turned a quarter the other way and mirrored") << 7;
        QTest::newRow("turned a quarter the other way") << 8;
    }
    void turnedAsItIsDecoded()
    {
        QFETCH(int, orientation);
        const QSize camera(4032, 3024);
        const QString key = QString("JPEG %1x%2").arg(camera.width()).arg(camera.height());
        if (!photos.contains(key))
            photos.insert(key, testutils::cameraPhoto(camera.width(), camera.height(), "JPEG"));
        const QString upright = write("n_ab_P10.jpg", photos.value(key));
        const QString turned =
            write("n_ab_P11.jpg", testutils::withOrientation(photos.value(key), quint16(orientation)));
        QVERIFY(!upright.isEmpty() && !turned.isEmpty());
        PhotoImageProvider provider;
        // The preview, then the thumbnail, of each: the picture and its peak.
        const auto shown = [&](const QString& path, const QSize& box, qint64& peakKb) {
            const testutils::PeakMemory memory;
            QString error;
            const QImage image = request(provider, path, box, error);
            peakKb = memory.growthKb();
            if (image.isNull())
                qWarning().noquote() << error;
            return image;
        };
        for (const QSize& box : {QSize(4096, 4096), QSize(240, 240)}) {
            qint64 uprightKb = -1;
            qint64 turnedKb = -1;
            const QImage straight = shown(upright, box, uprightKb);
            const QImage image = shown(turned, box, turnedKb);
            QVERIFY(!straight.isNull() && !image.isNull());
            const qint64 pictureKb = straight.sizeInBytes() / 1024;
            // The preview's peak: measured, and the turned one close to the upright one's.
            if (box.width() > 1000) {
                qInfo().noquote() << QString("preview: peak %1 MB upright, %2 MB turned")
                                         .arg(uprightKb / 1024)
                                         .arg(turnedKb / 1024);
                // The system counts the memory in use in batches, to a megabyte or two.
                QVERIFY(uprightKb >= pictureKb / 2 && turnedKb >= 0);
                QVERIFY2(turnedKb < uprightKb + pictureKb / 4,
                         qPrintable(QString("peak %1 KB turned, %2 KB upright, for a picture of %3 KB")
                                        .arg(turnedKb)
                                        .arg(uprightKb)
                                        .arg(pictureKb)));
            }
            // Qt's own turns of the upright picture, as the orientations are defined.
            QImage expected = straight;
            if (orientation == 2 || orientation == 3 || orientation == 7)
                expected = expected.mirrored(true, false);
            if (orientation == 3 || orientation == 4 || orientation == 5)
                expected = expected.mirrored(false, true);
            if (orientation >= 5 && orientation <= 7)
                expected = expected.transformed(QTransform().rotate(90));
            if (orientation == 8)
                expected = expected.transformed(QTransform().rotate(270));
            QCOMPARE(image.size(), expected.size());
            QVERIFY(image == expected.convertToFormat(image.format()));
        }
    }

    // A cancelled request stops its decoding at the next row, whatever holds the picture: a PNG whose
    // whole image data comes in one block of its file, interlaced or not, stops as a JPEG does. Each is
    // cancelled once an eighth of its picture is written, and must not write half of it.
    void cancelStopsAtTheNextRow_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        using testutils::PngShape;
        const QByteArray png = testutils::pngOf(PngShape{4096, 4096, 8, 2, false});
        const QByteArray interlaced = testutils::pngOf(PngShape{4096, 4096, 8, 2, true});
        // The block the provider reads a file in holds the whole picture.
        QVERIFY(png.size() < 64 * 1024 && interlaced.size() < 64 * 1024);
        QTest::newRow("RGB PNG of 4096 x 4096 pixels") << png;
        QTest::newRow("interlaced RGB PNG of 4096 x 4096 pixels") << interlaced;
        QTest::newRow("JPEG of 4096 x 4096 pixels")
            << testutils::jpegOf(testutils::JpegShape{4096, 4096, {{1, 1}, {1, 1}, {1, 1}}});
    }
    void cancelStopsAtTheNextRow()
    {
        QFETCH(QByteArray, bytes);
        const QString path = write("n_ab_P12.jpg", bytes);
        QVERIFY(!path.isEmpty());
        const qint64 pictureKb = 4096LL * 4096 * 4 / 1024;
        std::atomic_bool cancelled{false};
        std::atomic_bool ended{false};
        QImage image;
        QString why;
        const testutils::PeakMemory memory;
        QVERIFY(memory.growthKb() >= 0);
        std::thread reading([&] {
            image = PhotoImageProvider::read(path, QSize(4096, 4096), &why, &cancelled);
            ended = true;
        });
        while (!ended && memory.growthKb() < pictureKb / 8)
            QThread::yieldCurrentThread();
        cancelled = true;
        reading.join();
        const qint64 grownKb = memory.growthKb();
        qInfo().noquote() << QString("%1, peak %2 MB").arg(why).arg(grownKb / 1024);
        QVERIFY2(image.isNull(), "the picture was decoded to its end");
        QCOMPARE(why, QString("cancelled"));
        QVERIFY2(grownKb < pictureKb / 2, qPrintable(QString("peak grew by %1 KB").arg(grownKb)));
    }

    // The preview's size is read on a worker: the request returns before anything is read, with every
    // worker busy, and the answer comes queued, once one is free: the size as shown, or an invalid one for
    // what cannot be shown.
    void sizeReadOffTheGuiThread_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QSize>("shown");
        const QByteArray turned = testutils::withOrientation(testutils::cameraPhoto(400, 300, "JPEG"), 6);
        QTest::newRow("photo the camera turned a quarter")
            << QUrl::fromLocalFile(write("n_ab_P7.jpg", turned)).toString() << QSize(300, 400);
        QTest::newRow("JPEG start and fill bytes")
            << QUrl::fromLocalFile(
                   write("n_ab_P8.jpg", QByteArray("\xFF\xD8", 2) + QByteArray(1 << 24, char(0xFF))))
                   .toString()
            << QSize();
        QTest::newRow("a picture of the resources") << "assets/images/image_not_sync.png" << QSize();
    }
    void sizeReadOffTheGuiThread()
    {
        QFETCH(QString, source);
        QFETCH(QSize, shown);
        BusyPool busy;
        PhotoImage image;
        QSignalSpy answers(&image, &PhotoImage::shownSizeRead);
        image.readShownSize(source);
        QCoreApplication::processEvents();
        QCOMPARE(answers.count(), 0);
        busy.release();
        QVERIFY(answers.wait(testutils::untilTestLimit));
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.at(0).at(0).toString(), source);
        QCOMPARE(answers.at(0).at(1).toSize(), shown);
    }

    // An owner gone before its reading starts does not wait for it, and the reading, run later, does not
    // read; an owner gone while its reading runs tells it to stop and waits for it to end. Neither answers:
    // nothing reaches an owner that is gone.
    void readingOutlivesItsOwner_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("gone before its reading starts") << false;
        QTest::newRow("gone while its reading runs") << true;
    }
    void readingOutlivesItsOwner()
    {
        QFETCH(bool, running);
        // A reading that, once it runs, holds until its owner tells it to stop, then takes a while more.
        struct Seen
        {
            QSemaphore started;
            std::atomic_int reads{0};
            std::atomic_bool ended{false};
        };
        const auto seen = std::make_shared<Seen>();
        const PhotoImage::SizeReader reader = [seen](const QString&, const std::atomic_bool& cancelled) {
            ++seen->reads;
            seen->started.release();
            while (!cancelled)
                QThread::msleep(1);
            QThread::msleep(50);
            seen->ended = true;
            return QSize(1, 1);
        };
        const QString source = QUrl::fromLocalFile(folder.filePath("n_ab_P6.jpg")).toString();
        std::unique_ptr<BusyPool> busy;
        if (!running)
            busy = std::make_unique<BusyPool>();
        QObject receiver;
        int answers = 0;
        auto image = std::make_unique<PhotoImage>(reader);
        connect(image.get(), &PhotoImage::shownSizeRead, &receiver, [&answers] { ++answers; });
        image->readShownSize(source);
        if (running)
            QVERIFY(seen->started.tryAcquire(1, testutils::untilTestLimit));
        image.reset();
        // Gone only once its running reading ended.
        QCOMPARE(seen->ended.load(), running);
        busy.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(seen->reads.load(), running ? 1 : 0);
        QCOMPARE(answers, 0);
    }

    // A photo's file replaced by a named pipe fails at once, for its size and as a picture on the
    // provider's threads, and the provider's end, which the engine's end makes, does not wait on it.
    void pipeFailsAtOnce()
    {
        testutils::NamedPipe pipe(folder.filePath("n_ab_P9.jpg"));
        QVERIFY(pipe.isMade());
        QString why;
        QVERIFY(!PhotoImageProvider::shownSize(pipe.path(), &why).isValid());
        QVERIFY2(!pipe.wasWaitedOn(), "the size waited on the pipe");
        QVERIFY2(why.contains("not a regular file"), qPrintable(why));

        auto provider = std::make_unique<PhotoImageProvider>();
        for (const QSize& requested : {QSize(240, 240), QSize(4096, 4096)}) {
            LogCapture log;
            QString error;
            QVERIFY(request(*provider, pipe.path(), requested, error).isNull());
            QVERIFY2(!pipe.wasWaitedOn(), "the picture waited on the pipe");
            QVERIFY2(error.contains("not a regular file"), qPrintable(error));
            QVERIFY2(log.all().contains("PhotoImageProvider: cannot show") && log.all().contains(pipe.path()),
                     qPrintable(log.all()));
        }
        // A request still running when the provider ends.
        const QString id = QString::fromLatin1(QUrl::toPercentEncoding(pipe.path()));
        std::unique_ptr<QQuickImageResponse> left(provider->requestImageResponse(id, QSize(240, 240)));
        provider.reset();
        QVERIFY2(!pipe.wasWaitedOn(), "the provider's end waited on the pipe");
    }
};

QTEST_MAIN(TstPhotoImageProvider)
#include "tst_photoimageprovider.moc"
