#include "PhotoImageProvider.h"

#include "AppLog.h"
#include "PictureCheck.h"

#include <QImageReader>
#include <QQuickImageResponse>
#include <QRunnable>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <memory>

const QString PhotoImageProvider::name = QStringLiteral("photo");

namespace {

bool fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

// Opens the picture and reads its header: its size as stored and whether the camera turned it a
// quarter. False, with why, when it has no readable size or is larger than a camera makes.
bool readHeader(QImageReader& reader, QSize& stored, bool& turned, QString* why)
{
    reader.setAutoTransform(true);
    stored = reader.size();
    if (stored.isEmpty())
        return fail(why, QStringLiteral("no picture size can be read: ") + reader.errorString());
    if (!PictureCheck::isCameraSized(stored.width(), stored.height()))
        return fail(why, QString("the picture is larger than a camera makes: %1 x %2 pixels")
                             .arg(stored.width())
                             .arg(stored.height()));
    turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    return true;
}

// The size fitted in the box, keeping its shape and never enlarged.
QSize fitted(const QSize& size, const QSize& box)
{
    double ratio = 1;
    if (box.width() > 0)
        ratio = std::min(ratio, double(box.width()) / size.width());
    if (box.height() > 0)
        ratio = std::min(ratio, double(box.height()) / size.height());
    if (ratio >= 1)
        return size;
    return QSize(std::max(1, qRound(size.width() * ratio)), std::max(1, qRound(size.height() * ratio)));
}

// The reading of one picture on the provider's threads. It outlives its response when that is dropped
// first: the result then goes nowhere.
class Decoding : public QObject, public QRunnable
{
    Q_OBJECT
public:
    Decoding(const QString& path, const QSize& requested, std::shared_ptr<std::atomic_bool> cancelled)
        : path(path), requested(requested), cancelled(std::move(cancelled))
    {
    }

    void run() override
    {
        // A dropped request still answers, so that its response is let go.
        if (*cancelled) {
            emit done(QImage(), QStringLiteral("cancelled"));
            return;
        }
        QString why;
        const QImage image = PhotoImageProvider::read(path, requested, &why);
        if (image.isNull())
            qCWarning(lcApp).noquote() << "PhotoImageProvider: cannot show" << path << why;
        emit done(image, why);
    }

signals:
    void done(const QImage& image, const QString& why);

private:
    const QString path;
    const QSize requested;
    const std::shared_ptr<std::atomic_bool> cancelled;
};

class Response : public QQuickImageResponse
{
    Q_OBJECT
public:
    Response(const QString& path, const QSize& requested, QThreadPool& pool)
    {
        auto* decoding = new Decoding(path, requested, cancelled);
        connect(decoding, &Decoding::done, this, &Response::decoded);
        pool.start(decoding);
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(image);
    }
    QString errorString() const override { return error; }
    void cancel() override { *cancelled = true; }

private:
    void decoded(const QImage& decodedImage, const QString& why)
    {
        image = decodedImage;
        // A null image without a reason would count as a picture.
        error = image.isNull() && why.isEmpty() ? QStringLiteral("the picture cannot be read") : why;
        emit finished();
    }

    const std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
    QImage image;
    QString error;
};

} // namespace

PhotoImageProvider::PhotoImageProvider()
{
    // Two pictures at most are decoded at once, so that a list of photos does not add up their memory.
    pool.setMaxThreadCount(2);
}

PhotoImageProvider::~PhotoImageProvider()
{
    pool.waitForDone();
}

QQuickImageResponse* PhotoImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    return new Response(pathOf(id), requestedSize, pool);
}

QString PhotoImageProvider::addressOf(const QString& fileUrl)
{
    // Every file address goes through the provider, one naming a host too: no picture file is read
    // without its size checked first.
    const QUrl url(fileUrl);
    if (!url.isLocalFile())
        return fileUrl;
    return QStringLiteral("image://") + name + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(url.toLocalFile()));
}

QString PhotoImageProvider::pathOf(const QString& id)
{
    // Qt hands the id over partly decoded: decoding what is left gives the path, as "%" stays encoded.
    return QUrl::fromPercentEncoding(id.toUtf8());
}

QSize PhotoImageProvider::shownSize(const QString& path, QString* why)
{
    QImageReader reader(path);
    QSize stored;
    bool turned = false;
    if (!readHeader(reader, stored, turned, why))
        return QSize();
    return turned ? stored.transposed() : stored;
}

QImage PhotoImageProvider::read(const QString& path, const QSize& requestedSize, QString* why)
{
    QImageReader reader(path);
    QSize stored;
    bool turned = false;
    if (!readHeader(reader, stored, turned, why))
        return QImage();
    // The box applies to the picture as shown; the reader scales before it turns.
    const QSize shown = turned ? stored.transposed() : stored;
    const QSize target = fitted(shown, requestedSize);
    if (target != shown)
        reader.setScaledSize(turned ? target.transposed() : target);
    QImage image;
    if (!reader.read(&image)) {
        fail(why, QStringLiteral("the picture cannot be read: ") + reader.errorString());
        return QImage();
    }
    return image;
}

#include "PhotoImageProvider.moc"
