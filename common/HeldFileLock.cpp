#include "HeldFileLock.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Result = HeldFileLock::Result;

#ifdef Q_OS_WIN

QString systemError(const char* what, const QString& path)
{
    return QStringLiteral("%1 %2: error %3").arg(QLatin1String(what), path).arg(GetLastError());
}

const wchar_t* wide(const QString& text)
{
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

// Locks one byte far past any content: a byte lock stops reads and writes of its range, and a
// second start must still read who holds the file.
Result lockOnce(HANDLE handle)
{
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFE;
    at.OffsetHigh = 0x7FFFFFFF;
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return Result::Held;
    const DWORD code = GetLastError();
    return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING ? Result::Busy : Result::Failed;
}

// Tries the lock of a file just opened. A file whose lock is not held is closed; a failure says why.
Result lockOpened(HANDLE opened, const QString& path, QString& error)
{
    const Result result = lockOnce(opened);
    if (result == Result::Failed)
        error = systemError("lock", path);
    if (result != Result::Held)
        CloseHandle(opened);
    return result;
}

bool writeAll(HANDLE handle, const QByteArray& bytes)
{
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))
        return false;
    const char* next = bytes.constData();
    DWORD left = DWORD(bytes.size());
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, next, left, &written, nullptr) || written == 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
}

// Whether the file holds exactly `content`.
bool holds(HANDLE handle, const QByteArray& content)
{
    QByteArray read(content.size() + 1, Qt::Uninitialized);
    DWORD total = 0;
    while (total < DWORD(read.size())) {
        DWORD got = 0;
        if (!ReadFile(handle, read.data() + total, DWORD(read.size()) - total, &got, nullptr))
            return false;
        if (got == 0)
            break;
        total += got;
    }
    read.truncate(int(total));
    return read == content;
}

#else

QString systemError(const char* what, const QString& path)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

Result lockOnce(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Result::Held;
        if (errno != EINTR)
            return errno == EWOULDBLOCK ? Result::Busy : Result::Failed;
    }
}

// Tries the lock of a file just opened. A file whose lock is not held is closed; a failure says why.
Result lockOpened(int opened, const QString& path, QString& error)
{
    const Result result = lockOnce(opened);
    if (result == Result::Failed)
        error = systemError("lock", path);
    if (result != Result::Held)
        ::close(opened);
    return result;
}

bool writeAll(int fd, const QByteArray& bytes)
{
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
}

// Whether the file holds exactly `content`.
bool holds(int fd, const QByteArray& content)
{
    QByteArray read(content.size() + 1, Qt::Uninitialized);
    qint64 total = 0;
    while (total < read.size()) {
        const ssize_t got = ::pread(fd, read.data() + total, size_t(read.size() - total), off_t(total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += got;
    }
    read.truncate(int(total));
    return read == content;
}

bool regularFile(int fd)
{
    struct stat st = {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Whether `path` still names the file open as `fd`.
bool named(int fd, const QByteArray& path)
{
    struct stat held = {};
    struct stat byName = {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &byName) == 0 &&
           held.st_dev == byName.st_dev && held.st_ino == byName.st_ino;
}

void closeKeepingError(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

#endif

} // namespace

HeldFileLock::~HeldFileLock()
{
    release();
}

bool HeldFileLock::isHeld() const
{
#ifdef Q_OS_WIN
    return handle != nullptr;
#else
    return fd >= 0;
#endif
}

#ifdef Q_OS_WIN

HeldFileLock::Result HeldFileLock::openOrCreate(const QString& path)
{
    release();
    error.clear();
    // Opened without leave to delete: the file cannot go while anyone has it open.
    HANDLE opened =
        CreateFileW(wide(QFileInfo(path).absoluteFilePath()), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        error = systemError("open", path);
        return Result::Failed;
    }
    const Result result = lockOpened(opened, path, error);
    if (result != Result::Held)
        return result;
    handle = opened;
    heldPath = path;
    return Result::Held;
}

bool HeldFileLock::prepare(const QString& /*folder*/, const QByteArray& content)
{
    release();
    error.clear();
    pending = content;
    return true;
}

HeldFileLock::Result HeldFileLock::publish(const QString& path)
{
    error.clear();
    if (handle)
        return Result::Failed;
    const QString native = QFileInfo(path).absoluteFilePath();
    HANDLE made = CreateFileW(wide(native), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made == INVALID_HANDLE_VALUE) {
        error = systemError("create", path);
        return Result::Failed;
    }
    // Locked before it holds anything: a reader that finds it empty leaves it alone.
    if (lockOnce(made) != Result::Held || !writeAll(made, pending)) {
        error = systemError("create", path);
        CloseHandle(made);
        DeleteFileW(wide(native));
        return Result::Failed;
    }
    handle = made;
    heldPath = path;
    pending.clear();
    return Result::Held;
}

HeldFileLock::Result HeldFileLock::openExisting(const QString& path, const QByteArray& content)
{
    release();
    error.clear();
    HANDLE opened = CreateFileW(wide(QFileInfo(path).absoluteFilePath()), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        error = systemError("open", path);
        return Result::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(opened) != FILE_TYPE_DISK || !GetFileInformationByHandle(opened, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        !holds(opened, content)) {
        error = path + QStringLiteral(": not the expected file");
        CloseHandle(opened);
        return Result::Failed;
    }
    const Result result = lockOpened(opened, path, error);
    if (result != Result::Held)
        return result;
    handle = opened;
    heldPath = path;
    return Result::Held;
}

bool HeldFileLock::rewrite(const QByteArray& content)
{
    return handle && writeAll(handle, content);
}

void HeldFileLock::release(bool removeFile)
{
    pending.clear();
    if (!handle)
        return;
    CloseHandle(handle);
    handle = nullptr;
    // An open file cannot be deleted here, so it goes just after; when someone has opened it
    // meanwhile it stays, theirs.
    if (removeFile)
        DeleteFileW(wide(QFileInfo(heldPath).absoluteFilePath()));
    heldPath.clear();
}

#else

HeldFileLock::Result HeldFileLock::openOrCreate(const QString& path)
{
    release();
    error.clear();
    const QByteArray name = QFile::encodeName(path);
    // A holder removes the file as it lets go: the file opened just before may have lost its name by
    // the time its lock is free, and is then no lock on `path`.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int opened = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (opened < 0) {
            error = systemError("open", path);
            return Result::Failed;
        }
        if (!regularFile(opened)) {
            error = path + QStringLiteral(": not a regular file");
            ::close(opened);
            return Result::Failed;
        }
        const Result result = lockOpened(opened, path, error);
        if (result != Result::Held)
            return result;
        if (named(opened, name)) {
            fd = opened;
            heldPath = path;
            return Result::Held;
        }
        ::close(opened);
    }
    error = path + QStringLiteral(": replaced again and again");
    return Result::Failed;
}

bool HeldFileLock::prepare(const QString& folder, const QByteArray& content)
{
    release();
    error.clear();
    pending = content;
#ifdef O_TMPFILE
    const int unnamed =
        ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (unnamed < 0)
        return true; // the file system does not serve: `publish` makes a named file
    if (lockOnce(unnamed) != Result::Held || !writeAll(unnamed, content)) {
        error = systemError("create in", folder);
        closeKeepingError(unnamed);
        return false;
    }
    fd = unnamed;
#else
    Q_UNUSED(folder)
#endif
    return true;
}

HeldFileLock::Result HeldFileLock::publish(const QString& path)
{
    error.clear();
    const QByteArray name = QFile::encodeName(path);
    if (fd >= 0 && heldPath.isEmpty()) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            heldPath = path;
            pending.clear();
            return Result::Held;
        }
        const bool taken = errno == EEXIST;
        error = systemError("create", path);
        if (taken)
            return Result::Failed;
        // Without the process table the file cannot be named: a named one below.
        ::close(fd);
        fd = -1;
    }
    if (fd >= 0)
        return Result::Failed;
    const int made = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (made < 0) {
        error = systemError("create", path);
        return Result::Failed;
    }
    // Locked before it holds anything: a reader that finds it empty leaves it alone.
    if (lockOnce(made) != Result::Held || !writeAll(made, pending)) {
        error = systemError("create", path);
        ::unlink(name.constData());
        closeKeepingError(made);
        return Result::Failed;
    }
    fd = made;
    heldPath = path;
    pending.clear();
    return Result::Held;
}

HeldFileLock::Result HeldFileLock::openExisting(const QString& path, const QByteArray& content)
{
    release();
    error.clear();
    // Not blocking, so that a pipe of that name cannot hold the caller up before it is refused.
    const int opened =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (opened < 0) {
        error = systemError("open", path);
        return Result::Failed;
    }
    if (!regularFile(opened) || !holds(opened, content)) {
        error = path + QStringLiteral(": not the expected file");
        ::close(opened);
        return Result::Failed;
    }
    const Result result = lockOpened(opened, path, error);
    if (result != Result::Held)
        return result;
    fd = opened;
    heldPath = path;
    return Result::Held;
}

bool HeldFileLock::rewrite(const QByteArray& content)
{
    return fd >= 0 && ::ftruncate(fd, 0) == 0 && writeAll(fd, content);
}

void HeldFileLock::release(bool removeFile)
{
    pending.clear();
    if (fd < 0)
        return;
    // Removed while held, and only when the name is still this file's.
    const QByteArray name = QFile::encodeName(heldPath);
    if (removeFile && named(fd, name))
        ::unlink(name.constData());
    ::close(fd);
    fd = -1;
    heldPath.clear();
}

#endif
