#include "HeldFileLock.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

using Result = HeldFileLock::Result;
using Kind = OpenedEntry::Kind;
using Access = OpenedEntry::Access;
using Create = OpenedEntry::Create;
using Failure = OpenedEntry::Failure;

// How often a name is opened again when what was opened lost the name before its lock was taken.
constexpr int kAttempts = 16;

#ifdef Q_OS_WIN

// Locks one byte far past any content: a byte lock stops reads and writes of its range, and a
// second start must still read who holds the file. The handle holding the lock is `held`'s.
Result lockOnce(const QString& path, QString& error, void*& held)
{
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                                GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = QStringLiteral("open %1: error %2").arg(path).arg(GetLastError());
        return Result::Failed;
    }
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFE;
    at.OffsetHigh = 0x7FFFFFFF;
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        held = handle;
        return Result::Held;
    }
    const DWORD code = GetLastError();
    CloseHandle(handle);
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
        return Result::Busy;
    error = QStringLiteral("lock %1: error %2").arg(path).arg(code);
    return code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION ? Result::Unserved : Result::Failed;
}

#else

Result lockOnce(int fd, QString& error, const QString& path)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Result::Held;
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return Result::Busy;
        const int code = errno;
        error = QStringLiteral("lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code)));
        return code == ENOLCK || code == EOPNOTSUPP || code == EINVAL ? Result::Unserved : Result::Failed;
    }
}

#endif

bool writeAll(const OpenedEntry& file, const QByteArray& bytes)
{
#ifdef Q_OS_WIN
    QFile out(file.name());
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
#else
    const int fd = file.handle();
    if (fd < 0 || ::ftruncate(fd, 0) != 0)
        return false;
    const char* next = bytes.constData();
    qint64 left = bytes.size();
    off_t at = 0;
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, next, size_t(left), at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        left -= written;
        at += written;
    }
    return true;
#endif
}

} // namespace

HeldFileLock::~HeldFileLock()
{
    release();
}

bool HeldFileLock::isHeld() const
{
    return file.isOpen() && !heldName.isEmpty();
}

Result HeldFileLock::lockOpened(OpenedEntry& opened, const OpenedEntry& where, const QString& name)
{
#ifdef Q_OS_WIN
    const Result result = lockOnce(QDir(where.name()).filePath(name), error, handle);
#else
    const Result result = lockOnce(opened.handle(), error, opened.name());
#endif
    if (result == Result::Busy)
        holder = opened.peek(64);
    if (result != Result::Held)
        return result;
    file = std::move(opened);
    folder = where.duplicate();
    heldName = name;
    return Result::Held;
}

Result HeldFileLock::openOrCreate(const OpenedEntry& where, const QString& name)
{
    release();
    error.clear();
    holder.clear();
    replacement.clear();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        OpenedEntry opened = where.openAt(name, Kind::File, Access::ReadWrite, Create::IfMissing);
        // A file that may not be written still serves: the lock works on a file opened for reading.
        if (!opened.isOpen() && opened.failure() == Failure::Denied)
            opened = where.openAt(name, Kind::File, Access::Read);
        if (!opened.isOpen()) {
            const Failure failure = opened.failure();
            error = opened.errorString();
            if (failure != Failure::Link && failure != Failure::WrongKind)
                return Result::Failed;
            // Something that is no file of ours has the name: a link goes (never what it points at),
            // and so do a pipe or a device; a folder only when nothing is in it.
            if (where.kindAt(name, Kind::Folder) == Failure::None) {
                const OpenedEntry below = where.openAt(name, Kind::Folder);
                if (!below.isOpen() || !below.entries().isEmpty() || !where.removeEntryAt(name, below)) {
                    error = where.name() + QLatin1Char('/') + name +
                            QStringLiteral(": a folder with files in it");
                    return Result::Failed;
                }
                replacement = QStringLiteral("an empty folder");
            } else {
                if (!where.removeAt(name))
                    return Result::Failed;
                replacement = failure == Failure::Link ? QStringLiteral("a link") : QStringLiteral("no file");
            }
            continue;
        }
        const Result result = lockOpened(opened, where, name);
        if (result != Result::Held)
            return result;
        // A holder removes the file as it lets go: the file opened just before may have lost its name
        // by the time its lock was free, and is then no lock on the name.
        if (where.namesEntry(name, file))
            return Result::Held;
        release();
    }
    error = where.name() + QLatin1Char('/') + name + QStringLiteral(": replaced again and again");
    return Result::Failed;
}

Result HeldFileLock::prepare(const OpenedEntry& where, const QByteArray& content)
{
    release();
    error.clear();
    pending = content;
#ifndef Q_OS_WIN
    OpenedEntry made = where.makeUnnamed();
    if (made.isOpen()) {
        const Result result = lockOnce(made.handle(), error, where.name());
        if (result != Result::Held)
            return result;
        if (!writeAll(made, content)) {
            error = where.name() + QStringLiteral(": the new file cannot be written");
            return Result::Failed;
        }
        file = std::move(made);
    }
#endif
    // Otherwise the file system has no files without a name: `publish` makes a named file.
    return Result::Held;
}

Result HeldFileLock::publish(const OpenedEntry& where, const QString& name)
{
    error.clear();
    if (file.isOpen() && !heldName.isEmpty())
        return Result::Failed; // published already
    // The file `prepare` made without a name.
    if (file.isOpen()) {
        if (where.nameAt(file, name)) {
            folder = where.duplicate();
            heldName = name;
            pending.clear();
            return Result::Held;
        }
#ifndef Q_OS_WIN
        const int code = errno;
        error = where.name() + QLatin1Char('/') + name + QStringLiteral(": ") +
                QString::fromLocal8Bit(std::strerror(code));
        if (code == EEXIST)
            return Result::Failed;
#endif
        // Without the process's table of open files the file cannot be named: a named one below, with
        // the same content.
        file = OpenedEntry();
    }
    OpenedEntry made = where.openAt(name, Kind::File, Access::ReadWrite, Create::New);
    if (!made.isOpen()) {
        error = made.errorString();
        return Result::Failed;
    }
    // Locked before it holds anything: a reader that finds it empty leaves it alone.
    const Result result = lockOpened(made, where, name);
    if (result != Result::Held) {
        where.removeEntryAt(name, made);
        return result;
    }
    if (!writeAll(file, pending)) {
        error = where.name() + QLatin1Char('/') + name + QStringLiteral(": cannot be written");
        release(true);
        return Result::Failed;
    }
    pending.clear();
    return Result::Held;
}

Result HeldFileLock::openExisting(const OpenedEntry& where, const QString& name, const QByteArray& content)
{
    release();
    error.clear();
    OpenedEntry opened = where.openAt(name, Kind::File);
    if (!opened.isOpen()) {
        error = opened.errorString();
        return Result::Failed;
    }
    // One byte more than the content: a longer file is another file.
    if (opened.peek(content.size() + 1) != content) {
        error = opened.name() + QStringLiteral(": not the expected file");
        return Result::Failed;
    }
    return lockOpened(opened, where, name);
}

bool HeldFileLock::rewrite(const QByteArray& content)
{
    return isHeld() && writeAll(file, content);
}

bool HeldFileLock::limitToOwner() const
{
    return isHeld() && file.limitToOwner();
}

bool HeldFileLock::isOwn() const
{
    return isHeld() && file.isOwn();
}

void HeldFileLock::release(bool removeFile)
{
    pending.clear();
    if (!file.isOpen()) {
        folder = OpenedEntry();
        heldName.clear();
        return;
    }
#ifdef Q_OS_WIN
    // An open file cannot be deleted here, so it goes just after; when someone has opened it
    // meanwhile it stays, theirs.
    if (handle)
        CloseHandle(handle);
    handle = nullptr;
#endif
    // Removed while held, and only when the name is still this file's.
    if (removeFile && !heldName.isEmpty())
        folder.removeEntryAt(heldName, file);
    file = OpenedEntry();
    folder = OpenedEntry();
    heldName.clear();
}
