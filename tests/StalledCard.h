#pragma once
// A card whose reader stalls, for the tests of what must not wait on one: a FUSE file system served by
// the test itself, which answers nothing past its start.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fuse.h>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace testutils {

// A card whose reader stalls: a FUSE file system that nobody serves past its start. Every look-up,
// opening or reading of an entry on it waits, in the kernel, until the card is let go, and then fails.
// `asked` tells whether a thread of this process asked it for anything; another program that looks at
// the mounts meanwhile is answered with an error at once. Mounting needs root and /dev/fuse.
class StalledCard
{
public:
    // Mounts it on the folder `where`, made when missing; why() says why not.
    explicit StalledCard(const QString& where) : where(where), buffer(1 << 20)
    {
        if (::geteuid() != 0) {
            reason = "mounting a file system needs root";
            return;
        }
        made = !QFileInfo::exists(where) && QDir().mkpath(where);
        device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (device < 0) {
            reason = QString("no /dev/fuse: ") + std::strerror(errno);
            return;
        }
        const QByteArray options = QString("fd=%1,rootmode=40000,user_id=%2,group_id=%3")
                                       .arg(device)
                                       .arg(::getuid())
                                       .arg(::getgid())
                                       .toLatin1();
        if (::mount("stalledcard", QFile::encodeName(where).constData(), "fuse", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0) {
            reason = QString("the card cannot be mounted: ") + std::strerror(errno);
            return;
        }
        mounted = true;
        // The kernel's first request, made at the mounting, is answered: from then on every call on the
        // card comes to its device, and waits there.
        if (!answerStart() || ::fcntl(device, F_SETFL, O_NONBLOCK) != 0)
            reason = "the card does not start";
    }
    ~StalledCard() { letGo(); }
    StalledCard(const StalledCard&) = delete;
    StalledCard& operator=(const StalledCard&) = delete;

    QString why() const { return reason; }
    QString path() const { return where; }

    // Whether a thread of this process asked the card for anything since it was mounted. Its calls are
    // left waiting.
    bool asked()
    {
        while (device >= 0) {
            const ssize_t size = ::read(device, buffer.data(), buffer.size());
            if (size < 0 && errno == EINTR)
                continue;
            if (size < ssize_t(sizeof(fuse_in_header)))
                break;
            fuse_in_header in;
            std::memcpy(&in, buffer.data(), sizeof in);
            if (in.opcode == FUSE_FORGET || in.opcode == FUSE_BATCH_FORGET || in.opcode == FUSE_INTERRUPT)
                continue;
            if (QFileInfo::exists(QString("/proc/self/task/%1").arg(in.pid)))
                ++requests;
            else
                answer(in.unique, -EIO, nullptr, 0);
        }
        return requests > 0;
    }

    // Ends every call waiting on the card (it fails) and unmounts it.
    void letGo()
    {
        if (device >= 0)
            ::close(device);
        device = -1;
        if (mounted)
            ::umount2(QFile::encodeName(where).constData(), MNT_DETACH);
        mounted = false;
        if (made)
            QDir().rmdir(where);
        made = false;
    }

private:
    bool answerStart()
    {
        const ssize_t size = ::read(device, buffer.data(), buffer.size());
        fuse_in_header in;
        if (size < ssize_t(sizeof in + sizeof(fuse_init_in)))
            return false;
        std::memcpy(&in, buffer.data(), sizeof in);
        fuse_init_in start;
        std::memcpy(&start, buffer.data() + sizeof in, sizeof start);
        if (in.opcode != FUSE_INIT)
            return false;
        fuse_init_out out = {};
        out.major = FUSE_KERNEL_VERSION;
        out.minor = FUSE_KERNEL_MINOR_VERSION;
        out.max_readahead = start.max_readahead;
        out.max_write = 4096;
        out.time_gran = 1;
        return answer(in.unique, 0, &out, sizeof out);
    }

    bool answer(uint64_t unique, int error, const void* body, size_t size)
    {
        std::vector<char> reply(sizeof(fuse_out_header) + size);
        const fuse_out_header out = {uint32_t(reply.size()), error, unique};
        std::memcpy(reply.data(), &out, sizeof out);
        if (size)
            std::memcpy(reply.data() + sizeof out, body, size);
        return ::write(device, reply.data(), reply.size()) == ssize_t(reply.size());
    }

    const QString where;
    std::vector<char> buffer;
    QString reason;
    int device = -1;
    bool made = false;
    bool mounted = false;
    int requests = 0;
};

// Runs some work on a thread of its own, which may wait on a stalled card. When it goes, it lets the
// card go, so that the work ends, and waits for it.
class OnItsOwnThread
{
public:
    OnItsOwnThread(StalledCard& card, std::function<void()> work)
        : card(card), thread(QThread::create([this, work] {
              work();
              finished = true;
          }))
    {
        thread->start();
    }
    ~OnItsOwnThread()
    {
        card.letGo();
        thread->wait();
    }

    bool done() const { return finished; }

private:
    StalledCard& card;
    std::atomic_bool finished{false};
    const std::unique_ptr<QThread> thread;
};

} // namespace testutils
