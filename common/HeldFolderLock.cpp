#include "HeldFolderLock.h"

#include "OpenedEntry.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

HeldFolderLock::~HeldFolderLock()
{
    release();
}

#ifdef Q_OS_WIN

HeldFolderLock::Result HeldFolderLock::take(const OpenedEntry& folder)
{
    release();
    error.clear();
    // Asking to remove or rename the folder, and sharing that with nobody: a second such handle is
    // refused while this one is open, and so is the folder's removal or rename.
    HANDLE opened =
        CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(folder.name()).utf16()),
                    GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened != INVALID_HANDLE_VALUE) {
        handle = opened;
        return Result::Held;
    }
    const DWORD code = GetLastError();
    error = QStringLiteral("lock %1: error %2").arg(folder.name()).arg(code);
    return code == ERROR_SHARING_VIOLATION ? Result::Busy : Result::Failed;
}

HeldFolderLock::Result HeldFolderLock::takeFileIn(const OpenedEntry& folder, const QString& name)
{
    release();
    error.clear();
    const QString path = QDir(folder.name()).filePath(name);
    // Shared with nobody: a second opening is refused while this one is open. A link is opened itself,
    // never followed, and a folder is no file to open.
    HANDLE opened =
        folder.isOpen()
            ? CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                          GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)
            : INVALID_HANDLE_VALUE;
    if (opened != INVALID_HANDLE_VALUE) {
        handle = opened;
        return Result::Held;
    }
    const DWORD code = GetLastError();
    error = QStringLiteral("lock %1: error %2").arg(path).arg(code);
    return code == ERROR_SHARING_VIOLATION ? Result::Busy : Result::Failed;
}

void HeldFolderLock::release()
{
    if (handle)
        CloseHandle(handle);
    handle = nullptr;
}

#else

HeldFolderLock::Result HeldFolderLock::take(const OpenedEntry& folder)
{
    release();
    error.clear();
    // An opening of its own, not a copy of the folder's handle: the lock belongs to the opening.
    errno = EBADF;
    return lockOpened(folder.isOpen() ? ::openat(folder.handle(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                      : -1,
                      folder.name());
}

HeldFolderLock::Result HeldFolderLock::takeFileIn(const OpenedEntry& folder, const QString& name)
{
    release();
    error.clear();
    using Kind = OpenedEntry::Kind;
    const auto access = OpenedEntry::Access::ReadWrite;
    OpenedEntry file = folder.openAt(name, Kind::File, access);
    if (file.failure() == OpenedEntry::Failure::Missing)
        file = folder.openAt(name, Kind::File, access, OpenedEntry::Create::New);
    // Made by another start in between: opened as that one made it.
    if (!file.isOpen() && folder.kindAt(name, Kind::File) == OpenedEntry::Failure::None)
        file = folder.openAt(name, Kind::File, access);
    if (!file.isOpen()) {
        error = QStringLiteral("lock %1").arg(file.errorString());
        return Result::Failed;
    }
    // A handle of its own on an opening that `file` then lets go of: the lock belongs to it alone.
    return lockOpened(::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0), file.name());
}

HeldFolderLock::Result HeldFolderLock::lockOpened(int opened, const QString& name)
{
    if (opened < 0) {
        error = QStringLiteral("lock %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno)));
        return Result::Failed;
    }
    for (;;) {
        if (::flock(opened, LOCK_EX | LOCK_NB) == 0) {
            fd = opened;
            return Result::Held;
        }
        if (errno != EINTR)
            break;
    }
    const int code = errno;
    ::close(opened);
    if (code == EWOULDBLOCK)
        return Result::Busy;
    error = QStringLiteral("lock %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(code)));
    // A network file system that takes a lock for a lock of a range of a file opened for writing refuses
    // it on anything else (EBADF): no lock of this kind is served here.
    return code == ENOLCK || code == EOPNOTSUPP || code == EINVAL || code == EBADF ? Result::Unserved
                                                                                   : Result::Failed;
}

void HeldFolderLock::release()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

#endif
