#include "PhotoImageProvider.h"

#include "AppLog.h"
#include "OpenedEntry.h"
#include "PictureCheck.h"

#include <QFile>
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

// The bytes read at a time while the header is looked for.
constexpr qint64 kHeaderChunk = 64 * 1024;

// A photo's file opened for its picture: the file itself (never a link followed, never a pipe waited
// on), its header checked against the picture bounds, and the reader of its format (JPEG or PNG, no
// other) on the same opened file. The reader is ready when open() answers true.
class OpenedPicture
{
public:
    bool open(const QString& path, QString* why)
    {
        QString whyNot;
        if (!OpenedEntry::openForReading(path, file, &whyNot))
            return fail(why, QStringLiteral("the photo cannot be opened: ") + whyNot);

        // The header, as the download read it, within the bytes the check looks through for it: photos
        // are JPEG or PNG, and anything else is refused before a reader sees it.
        PictureCheck check;
        QByteArray chunk;
        while (check.awaitsHeader()) {
            chunk = file.read(kHeaderChunk);
            if (chunk.isEmpty())
                break;
            check.feed(chunk.constData(), chunk.size());
        }
        if (!check.hasHeader()) {
            check.isWhole(&whyNot);
            return fail(why, QStringLiteral("no picture header can be read: ") + whyNot);
        }
        const PictureCheck::Header& header = check.header();
        if (!PictureCheck::isDecodable(header, why))
            return false;
        if (!file.seek(0))
            return fail(why, QStringLiteral("the photo cannot be read: ") + file.errorString());
        // The reader is the one of the kind found, whatever other readers would claim the bytes.
        reader.setDevice(&file);
        reader.setFormat(header.format == PictureCheck::Header::Format::Png ? "png" : "jpeg");
        reader.setAutoDetectImageFormat(false);
        reader.setAutoTransform(true);
        stored = reader.size();
        if (stored != QSize(int(header.width), int(header.height)))
            return fail(why, QString("the picture's reader does not read the size of its header: %1 x %2 "
                                     "pixels, read as %3 x %4: %5")
                                 .arg(header.width)
                                 .arg(header.height)
                                 .arg(stored.width())
                                 .arg(stored.height())
                                 .arg(reader.errorString()));
        turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        return true;
    }

    // The size as shown: turned as the camera recorded it.
    QSize shown() const { return turned ? stored.transposed() : stored; }

    QFile file;
    QImageReader reader;
    QSize stored;
    bool turned = false;
};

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
    OpenedPicture picture;
    if (!picture.open(path, why))
        return QSize();
    return picture.shown();
}

QImage PhotoImageProvider::read(const QString& path, const QSize& requestedSize, QString* why)
{
    OpenedPicture picture;
    if (!picture.open(path, why))
        return QImage();
    // The box applies to the picture as shown; the reader scales before it turns.
    const QSize shown = picture.shown();
    const QSize target = fitted(shown, requestedSize);
    if (target != shown)
        picture.reader.setScaledSize(picture.turned ? target.transposed() : target);
    QImage image;
    if (!picture.reader.read(&image)) {
        fail(why, QStringLiteral("the picture cannot be read: ") + picture.reader.errorString());
        return QImage();
    }
    // A texture holds 8 bits a sample: a deeper picture is brought to that here, off the GUI thread.
    if (image.depth() > 32)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}

#include "PhotoImageProvider.moc"
