#include "PhotoImage.h"

#include "PhotoImageProvider.h"

#include <QRunnable>
#include <QThreadPool>
#include <QUrl>
#include <condition_variable>
#include <mutex>

// The readings of one owner: how they read, how many are reading now, and whether the owner is gone
// (which the running ones see as their cancel).
struct PhotoImage::Readings
{
    SizeReader reader;
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    std::atomic_bool ownerGone{false};
};

namespace {

// The reading of one picture's size on a worker thread; its answer is queued to the owner, and goes
// nowhere once the owner is gone.
class SizeReading : public QObject, public QRunnable
{
    Q_OBJECT
public:
    SizeReading(const QString& source, std::shared_ptr<PhotoImage::Readings> readings)
        : source(source), readings(std::move(readings))
    {
    }

    void run() override
    {
        {
            std::lock_guard<std::mutex> lock(readings->mutex);
            if (readings->ownerGone)
                return;
            ++readings->running;
        }
        const QUrl url(source);
        const QSize size =
            url.isLocalFile() ? readings->reader(url.toLocalFile(), readings->ownerGone) : QSize();
        // The answer is queued to the owner while it is there: it waits for this reading before it goes.
        if (!readings->ownerGone)
            emit read(source, size);
        std::lock_guard<std::mutex> lock(readings->mutex);
        --readings->running;
        readings->ended.notify_all();
    }

signals:
    void read(const QString& source, const QSize& size);

private:
    const QString source;
    const std::shared_ptr<PhotoImage::Readings> readings;
};

} // namespace

PhotoImage::PhotoImage(QObject* parent)
    : PhotoImage(
          [](const QString& path, const std::atomic_bool& cancelled) {
              return PhotoImageProvider::shownSize(path, nullptr, &cancelled);
          },
          parent)
{
}

PhotoImage::PhotoImage(SizeReader reader, QObject* parent)
    : QObject(parent), readings(std::make_shared<Readings>())
{
    readings->reader = std::move(reader);
}

PhotoImage::~PhotoImage()
{
    std::unique_lock<std::mutex> lock(readings->mutex);
    readings->ownerGone = true;
    readings->ended.wait(lock, [this] { return readings->running == 0; });
}

QString PhotoImage::address(const QString& source) const
{
    return PhotoImageProvider::addressOf(source);
}

void PhotoImage::readShownSize(const QString& source)
{
    auto* reading = new SizeReading(source, readings);
    connect(reading, &SizeReading::read, this, &PhotoImage::shownSizeRead, Qt::QueuedConnection);
    QThreadPool::globalInstance()->start(reading);
}

#include "PhotoImage.moc"
