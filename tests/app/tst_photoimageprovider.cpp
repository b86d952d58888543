// PhotoImageProvider: a picture larger than a camera makes fails, logged, without being decoded, whatever
// size is asked; a photo is decoded at no more than the asked size, turned as the camera recorded it.
#include "LogCapture.h"
#include "PhotoImageProvider.h"
#include "SizedPictures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using testutils::LogCapture;

namespace {

// A figure of the process's status in KB ("VmRSS:", "VmHWM:").
qint64 statusKb(const QByteArray& key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// A camera-like JPEG: green, with its top left quarter red, so that a turn shows where that corner went.
QByteArray photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 160, 40));
    QPainter(&image).fillRect(0, 0, width / 2, height / 2, QColor(220, 20, 20));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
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

    // First, while the process's peak is still about its present size.
    void oversizedPictureFailsUndecoded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Downloaded files are named as JPEG whatever they hold.
        QTest::newRow("PNG of 60,000 x 60,000 pixels") << testutils::pngOfSize(60000, 60000);
        QTest::newRow("JPEG of 60,000 x 60,000 pixels") << testutils::jpegOfSize(60000, 60000);
        QTest::newRow("JPEG of 20,000 x 20,001 pixels") << testutils::jpegOfSize(20000, 20001);
    }
    void oversizedPictureFailsUndecoded()
    {
        QFETCH(QByteArray, bytes);
        const QString path = write("n_ab_P1.jpg", bytes);
        QVERIFY(!path.isEmpty());
        const qint64 before = statusKb("VmRSS:");
        QVERIFY(before > 0);
        PhotoImageProvider provider;
        // The thumbnail, the preview, and a request for the whole picture.
        for (const QSize& requested : {QSize(240, 240), QSize(4096, 4096), QSize()}) {
            LogCapture log;
            QString error;
            QVERIFY(request(provider, path, requested, error).isNull());
            QVERIFY2(error.contains("the picture is larger than a camera makes"), qPrintable(error));
            QVERIFY2(log.all().contains("PhotoImageProvider: cannot show") && log.all().contains(path),
                     qPrintable(log.all()));
        }
        QVERIFY(!PhotoImageProvider::shownSize(path).isValid());
        const qint64 grown = statusKb("VmHWM:") - before;
        QVERIFY2(grown < 200 * 1024, qPrintable(QString("peak grew by %1 KB").arg(grown)));
    }

    void decodedAtTheAskedSize_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("decoded");
        QTest::addColumn<QSize>("shown");
        const QSize camera(4032, 3024);
        const QSize large(8000, 6000);
        QTest::newRow("thumbnail of a 12 MP photo")
            << camera << 1 << QSize(240, 240) << QSize(240, 180) << camera;
        QTest::newRow("preview of a 12 MP photo: whole")
            << camera << 1 << QSize(4096, 4096) << camera << camera;
        QTest::newRow("preview of a 48 MP photo")
            << large << 1 << QSize(4096, 4096) << QSize(4096, 3072) << large;
        QTest::newRow("bounded by its width alone")
            << camera << 1 << QSize(1008, 0) << QSize(1008, 756) << camera;
        QTest::newRow("thumbnail of a photo the camera turned a quarter")
            << camera << 6 << QSize(240, 240) << QSize(180, 240) << camera.transposed();
        QTest::newRow("preview of a 48 MP photo the camera turned a quarter")
            << large << 6 << QSize(4096, 4096) << QSize(3072, 4096) << large.transposed();
    }
    void decodedAtTheAskedSize()
    {
        QFETCH(QSize, stored);
        QFETCH(int, orientation);
        QFETCH(QSize, requested);
        QFETCH(QSize, decoded);
        QFETCH(QSize, shown);
        const QString key = QString("%1x%2").arg(stored.width()).arg(stored.height());
        if (!photos.contains(key))
            photos.insert(key, photo(stored.width(), stored.height()));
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
};

QTEST_MAIN(TstPhotoImageProvider)
#include "tst_photoimageprovider.moc"
