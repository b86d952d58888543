#pragma once
// A named pipe put where a file is expected. A reader that opens it as a file waits for a writer that
// never comes: past a limit, the pipe's watch lets such a reader go (by opening the writing end and
// closing it, so that the reader sees an empty file) and remembers it, so that a test of code that
// would wait on a pipe fails rather than hangs. In a passing test nothing waits for the limit.

#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testutils {

class NamedPipe
{
public:
    explicit NamedPipe(const QString& path, std::chrono::milliseconds limit = std::chrono::seconds(10))
        : name(path), made(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
    {
        if (made)
            watcher = std::thread([this, limit] { watch(limit); });
    }
    ~NamedPipe()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ending = true;
        }
        ended.notify_all();
        if (watcher.joinable())
            watcher.join();
        release();
        if (made)
            QFile::remove(name);
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool isMade() const { return made; }
    QString path() const { return name; }
    // Whether a reader was found still waiting on the pipe past the limit, and let go.
    bool wasWaitedOn() const { return waitedOn; }

private:
    // Whether a reader had the pipe open: the writing end opens without waiting only then.
    bool release() const
    {
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

    void watch(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (ended.wait_for(lock, limit, [this] { return ending; }))
            return;
        // A reader may come back to the pipe after it was let go: keep letting go until the end.
        while (!ending) {
            if (release())
                waitedOn = true;
            ended.wait_for(lock, std::chrono::milliseconds(10), [this] { return ending; });
        }
    }

    const QString name;
    const bool made;
    std::atomic_bool waitedOn{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool ending = false;
    std::thread watcher;
};

} // namespace testutils
