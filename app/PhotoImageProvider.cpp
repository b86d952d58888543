#include "PhotoImageProvider.h"

#include "AppLog.h"
#include "OpenedEntry.h"
#include "PictureDecoder.h"

#include <QFile>
#include <QQuickImageResponse>
#include <QRunnable>
#include <QUrl>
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

// The bytes read from a photo's file at a time.
constexpr qint64 kBlock = 64 * 1024;

// Feeds a photo's file to the decoder until its goal is reached: the file opened once, as a regular
// file, and read no further than the decoder wants.
bool decodeFile(const QString& path, PictureDecoder& decoder, const std::atomic_bool* cancelled, QString* why)
{
    QFile file;
    QString whyNot;
    if (!OpenedEntry::openForReading(path, file, &whyNot))
        return fail(why, QStringLiteral("the photo cannot be opened: ") + whyNot);
    QByteArray block(int(kBlock), Qt::Uninitialized);
    while (!decoder.isDone() && !decoder.hasFailed()) {
        if (cancelled && *cancelled)
            return fail(why, QStringLiteral("cancelled"));
        const qint64 size = file.read(block.data(), kBlock);
        if (size < 0)
            return fail(why, QStringLiteral("the photo cannot be read: ") + file.errorString());
        if (size == 0)
            break;
        decoder.feed(block.constData(), size);
    }
    if (!decoder.finish())
        return fail(why, decoder.errorText());
    return true;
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
        const QImage image = PhotoImageProvider::read(path, requested, &why, cancelled.get());
        // A request dropped while it was decoded is no failure of the picture.
        if (image.isNull() && !*cancelled)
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

QSize PhotoImageProvider::shownSize(const QString& path, QString* why, const std::atomic_bool* cancelled)
{
    PictureDecoder decoder(PictureDecoder::Goal::Header, QSize(), cancelled);
    if (!decodeFile(path, decoder, cancelled, why))
        return QSize();
    return decoder.shownSize();
}

QImage PhotoImageProvider::read(const QString& path, const QSize& requestedSize, QString* why,
                                const std::atomic_bool* cancelled)
{
    // The box applies to the picture as shown; the decoder scales before it turns.
    PictureDecoder decoder(PictureDecoder::Goal::Picture, requestedSize, cancelled);
    if (!decodeFile(path, decoder, cancelled, why))
        return QImage();
    return decoder.image();
}

#include "PhotoImageProvider.moc"
