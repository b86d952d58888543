// PhotoImageProvider: a file that is no JPEG or PNG, one without a header within the bytes looked
// through, a picture larger than a camera makes, or one its reader would decode whole into more memory
// than allowed, fails, logged, without being decoded, whatever size is asked; a photo is decoded at no
// more than the asked size, turned as the camera recorded it; a photo's file that is not a regular file
// fails at once. PhotoImage reads a picture's size on a worker and answers it queued.
#include "CameraPhotos.h"
#include "LogCapture.h"
#include "NamedPipe.h"
#include "PhotoImage.h"
#include "PhotoImageProvider.h"
#include "PictureCheck.h"
#include "SizedPictures.h"

#include <QFile>
#include <QImage>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <memory>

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

// What a picture's header says of it: the PNG's bits a sample, or whether the JPEG's frame is a
// progressive one; so that a row's picture is what its name says.
QString kindOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG"))
        return uchar(bytes.at(24)) == 16 ? "16-bit PNG" : "PNG";
    return bytes.contains("\xFF\xC2") && !bytes.contains("\xFF\xC0") ? "progressive JPEG" : "JPEG";
}

bool isRed(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 100;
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
        if (!finished.wait(60000))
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
        // Within the camera's bounds, but decoded whole before they are scaled.
        QTest::newRow("16-bit RGBA PNG of 20,000 x 10,000 pixels")
            << testutils::pngOf(PngShape{20000, 10000, 16, 6, false}) << whole;
        QTest::newRow("16-bit grey PNG of 20,000 x 10,000 pixels")
            << testutils::pngOf(PngShape{20000, 10000, 16, 0, false}) << whole;
        QTest::newRow("interlaced 8-bit RGBA PNG of 10,000 x 10,000 pixels")
            << testutils::pngOf(PngShape{10000, 10000, 8, 6, true}) << whole;
        QTest::newRow("progressive JPEG of 16,000 x 12,000 pixels")
            << testutils::jpegOfSize(16000, 12000, true) << whole;
        // Decoded whole, counted at what the decoder holds: a JPEG's coefficients for every component, a
        // PNG's pixels and the copy they are converted to. Each was within the bound when counted at
        // four samples a pixel.
        QTest::newRow("baseline JPEG of one component a scan, 20,000 x 10,000 pixels")
            << jpegOf(JpegShape{20000, 10000, threeFull, false, true})
            << whole + ": JPEG whose first scan holds 1 of its 3 components";
        QTest::newRow("baseline JPEG of one component a scan, 8000 x 6000 pixels")
            << jpegOf(JpegShape{8000, 6000, threeFull, false, true}) << whole;
        QTest::newRow("CMYK progressive JPEG of 8192 x 8192 pixels")
            << jpegOf(JpegShape{8192, 8192, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, true, false}) << whole;
        QTest::newRow("16-bit RGBA PNG of 8192 x 4096 pixels")
            << pngOf(PngShape{8192, 4096, 16, 6, false}) << whole;
        QTest::newRow("interlaced 8-bit RGBA PNG of 8192 x 8192 pixels")
            << pngOf(PngShape{8192, 8192, 8, 6, true}) << whole;
        // Other formats go to no reader: an icon that says 256 x 256 and holds a 16-bit PNG, a drawing
        // whose reader parses all of it for its size.
        QTest::newRow("icon holding a 16-bit PNG of 8192 x 4096 pixels")
            << testutils::icoHolding(pngOf(PngShape{8192, 4096, 16, 6, false})) << other;
        QTest::newRow("SVG drawing of 40 MB") << testutils::svgOfSize(40 * 1024 * 1024) << other;
        // No header within the bytes a header is looked for in.
        QTest::newRow("JPEG start and 16 MB of fill bytes")
            << QByteArray("\xFF\xD8", 2) + QByteArray(16 * 1024 * 1024, char(0xFF))
            << QString("no header within %1 bytes").arg(PictureCheck::kMaxHeaderBytes);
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
        // Decoded whole before they are scaled, within the memory allowed.
        QTest::newRow("preview of a progressive 48 MP photo")
            << "progressive JPEG" << large << 1 << QSize(4096, 4096) << QSize(4096, 3072) << large;
        const QSize wide(6000, 4000);
        QTest::newRow("thumbnail of a progressive 24 MP photo")
            << "progressive JPEG" << wide << 1 << QSize(240, 240) << QSize(240, 160) << wide;
        QTest::newRow("preview of a progressive 24 MP photo")
            << "progressive JPEG" << wide << 1 << QSize(4096, 4096) << QSize(4096, 2731) << wide;
        QTest::newRow("thumbnail of a 16-bit PNG") << "16-bit PNG" << QSize(2000, 1500) << 1
                                                   << QSize(240, 240) << QSize(240, 180) << QSize(2000, 1500);
        // Scaled while decoded, as a baseline JPEG.
        QTest::newRow("thumbnail of a 12 MP PNG")
            << "PNG" << camera << 1 << QSize(240, 240) << QSize(240, 180) << camera;
        QTest::newRow("preview of a 12 MP PNG: whole")
            << "PNG" << camera << 1 << QSize(4096, 4096) << camera << camera;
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
        // The red corner is where the camera's turn puts it: top left, or top right after a quarter.
        const int inset = decoded.width() / 10;
        QVERIFY(isRed(image.pixel(orientation == 6 ? decoded.width() - 1 - inset : inset, inset)));
        QVERIFY(!isRed(image.pixel(orientation == 6 ? inset : decoded.width() - 1 - inset, inset)));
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
        QVERIFY(answers.wait(20000));
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.at(0).at(0).toString(), source);
        QCOMPARE(answers.at(0).at(1).toSize(), shown);
    }

    // An owner gone before its reading starts does not wait for it, and the reading, run later, answers
    // nowhere.
    void readingOutlivesItsOwner()
    {
        const QString source =
            QUrl::fromLocalFile(write("n_ab_P6.jpg", testutils::cameraPhoto(400, 300, "JPEG"))).toString();
        BusyPool busy;
        auto image = std::make_unique<PhotoImage>();
        QSignalSpy answers(image.get(), &PhotoImage::shownSizeRead);
        image->readShownSize(source);
        image.reset();
        busy.release();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(answers.count(), 0);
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
