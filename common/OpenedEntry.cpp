#include "OpenedEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Failure = OpenedEntry::Failure;
using Kind = OpenedEntry::Kind;

QString kindText(Kind kind)
{
    return kind == Kind::File ? QStringLiteral("not a regular file") : QStringLiteral("not a folder");
}

// A name of one entry of a folder: never a path, nor the folder itself or its parent.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

OpenedEntry::OpenedEntry(OpenedEntry&& other) noexcept
{
    *this = std::move(other);
}

bool OpenedEntry::openForReading(const QString& path, QFile& file, QString* why)
{
    OpenedEntry entry = openFrom(nullptr, path, Kind::File, Access::Read, Create::No);
    if (entry.isOpen() && entry.handTo(file))
        return true;
    if (why)
        *why = entry.isOpen() ? file.errorString()
               : entry.failure() == Failure::Link || entry.failure() == Failure::WrongKind
                   ? kindText(Kind::File)
                   : entry.errorString();
    return false;
}

OpenedEntry OpenedEntry::openAt(const QString& name, Kind kind, Access access, Create create) const
{
    return openFrom(this, name, kind, access, create);
}

#ifdef Q_OS_WIN

// Windows keeps no handle on a folder here: names are checked as they are used, and a file is opened
// by its name once it was found to be a plain file.

OpenedEntry::~OpenedEntry() = default;

OpenedEntry& OpenedEntry::operator=(OpenedEntry&& other) noexcept
{
    opened = other.opened;
    path = std::move(other.path);
    failed = other.failed;
    error = std::move(other.error);
    other.opened = false;
    return *this;
}

OpenedEntry OpenedEntry::folder(const QString& path)
{
    OpenedEntry out;
    out.path = path;
    out.opened = QFileInfo(path).isDir();
    if (!out.opened) {
        out.failed = QFileInfo::exists(path) ? Failure::WrongKind : Failure::Missing;
        out.error = path + QStringLiteral(": ") + kindText(Kind::Folder);
    }
    return out;
}

OpenedEntry OpenedEntry::openFrom(const OpenedEntry* base, const QString& name, Kind kind, Access access,
                                  Create create)
{
    Q_UNUSED(access)
    OpenedEntry out;
    out.path = base ? QDir(base->path).filePath(name) : name;
    const QFileInfo info(out.path);
    if ((base && (!base->opened || !isPlainName(name))) || info.isSymLink() || info.isJunction() ||
        (info.exists() && (kind == Kind::File ? !info.isFile() : !info.isDir())) ||
        (!info.exists() && create == Create::No) || (info.exists() && create == Create::New)) {
        out.failed = info.isSymLink() || info.isJunction() ? Failure::Link
                     : info.exists()                       ? Failure::WrongKind
                                                           : Failure::Missing;
        out.error = out.path + QStringLiteral(": ") + kindText(kind);
        return out;
    }
    if (!info.exists()) {
        QFile made(out.path);
        if (!made.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            out.failed = Failure::Other;
            out.error = out.path + QStringLiteral(": ") + made.errorString();
            return out;
        }
        made.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    out.opened = true;
    return out;
}

bool OpenedEntry::isOpen() const
{
    return opened;
}

OpenedEntry OpenedEntry::duplicate() const
{
    OpenedEntry out;
    out.opened = opened;
    out.path = path;
    return out;
}

bool OpenedEntry::isOwn() const
{
    return opened;
}

bool OpenedEntry::limitToOwner() const
{
    return opened && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool OpenedEntry::handTo(QFile& file)
{
    if (!opened)
        return false;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    opened = false;
    return true;
}

QByteArray OpenedEntry::peek(int size) const
{
    QFile file(path);
    return opened && file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

QStringList OpenedEntry::entries() const
{
    return opened
               ? QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
               : QStringList();
}

OpenedEntry::Failure OpenedEntry::kindAt(const QString& name, Kind kind) const
{
    const QFileInfo info(QDir(path).filePath(name));
    if (!opened || !info.exists())
        return info.isSymLink() ? Failure::Link : Failure::Missing;
    if (info.isSymLink() || info.isJunction())
        return Failure::Link;
    return (kind == Kind::File ? info.isFile() : info.isDir()) ? Failure::None : Failure::WrongKind;
}

bool OpenedEntry::namesEntry(const QString& name, const OpenedEntry& entry) const
{
    return opened && entry.opened && QFileInfo(QDir(path).filePath(name)) == QFileInfo(entry.path);
}

bool OpenedEntry::makeFolderAt(const QString& name) const
{
    return opened && isPlainName(name) && QDir(path).mkdir(name);
}

bool OpenedEntry::removeAt(const QString& name) const
{
    if (!opened || !isPlainName(name))
        return false;
    const QFileInfo info(QDir(path).filePath(name));
    if (info.isDir() && !info.isSymLink() && !info.isJunction())
        return QDir(info.filePath()).removeRecursively();
    return QDir(path).remove(name);
}

bool OpenedEntry::removeEntryAt(const QString& name, const OpenedEntry& entry) const
{
    if (!namesEntry(name, entry))
        return false;
    const QFileInfo info(QDir(path).filePath(name));
    return info.isDir() ? QDir(path).rmdir(name) : QDir(path).remove(name);
}

bool OpenedEntry::moveAt(const QString& name, const OpenedEntry& target, const QString& newName) const
{
    const QString from = QDir::toNativeSeparators(QDir(path).filePath(name));
    const QString to = QDir::toNativeSeparators(QDir(target.path).filePath(newName));
    return opened && target.opened &&
           MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                       reinterpret_cast<const wchar_t*>(to.utf16()), MOVEFILE_REPLACE_EXISTING) != 0;
}

OpenedEntry OpenedEntry::makeUnnamed() const
{
    OpenedEntry out;
    out.path = path;
    out.failed = Failure::Other;
    out.error = path + QStringLiteral(": no files without a name here");
    return out;
}

bool OpenedEntry::nameAt(const OpenedEntry& /*unnamed*/, const QString& /*name*/) const
{
    return false;
}

QString OpenedEntry::reachOf(const QString& name) const
{
    return QDir(path).filePath(name);
}

#else

namespace {

Failure failureOf(int code)
{
    switch (code) {
    case ENOENT:
        return Failure::Missing;
    case ELOOP:
        return Failure::Link;
    case EISDIR:
    case ENOTDIR:
    case ENXIO:
        return Failure::WrongKind;
    case EACCES:
    case EPERM:
    case EROFS:
        return Failure::Denied;
    default:
        return Failure::Other;
    }
}

bool isKind(const struct stat& st, Kind kind)
{
    return kind == Kind::File ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode);
}

Failure judge(const struct stat& st, Kind kind)
{
    if (S_ISLNK(st.st_mode))
        return Failure::Link;
    return isKind(st, kind) ? Failure::None : Failure::WrongKind;
}

bool sameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

OpenedEntry::~OpenedEntry()
{
    if (fd >= 0)
        ::close(fd);
}

OpenedEntry& OpenedEntry::operator=(OpenedEntry&& other) noexcept
{
    if (this != &other) {
        if (fd >= 0)
            ::close(fd);
        fd = other.fd;
        path = std::move(other.path);
        failed = other.failed;
        error = std::move(other.error);
        other.fd = -1;
    }
    return *this;
}

OpenedEntry OpenedEntry::folder(const QString& path)
{
    OpenedEntry out;
    out.path = path;
    int opened;
    do
        opened = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        out.failed = failureOf(errno);
        out.error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return out;
    }
    out.fd = opened;
    return out;
}

OpenedEntry OpenedEntry::openFrom(const OpenedEntry* base, const QString& name, Kind kind, Access access,
                                  Create create)
{
    OpenedEntry out;
    out.path = base ? base->path + QLatin1Char('/') + name : name;
    const auto fail = [&out](Failure why, const QString& text) {
        out.failed = why;
        out.error = out.path + QStringLiteral(": ") + text;
        return std::move(out);
    };
    if (base && (base->fd < 0 || !isPlainName(name)))
        return fail(Failure::Other, QStringLiteral("no entry of an open folder"));
    const int at = base ? base->fd : AT_FDCWD;
    const QByteArray encoded = QFile::encodeName(name);

    // Judged before it is opened, so that a pipe or a device is never opened at all, and checked again
    // on what was opened, in case something else took the name in between.
    struct stat before = {};
    if (::fstatat(at, encoded.constData(), &before, AT_SYMLINK_NOFOLLOW) == 0) {
        const Failure kindFailure = judge(before, kind);
        if (kindFailure == Failure::Link)
            return fail(kindFailure, QStringLiteral("a link, not followed"));
        if (kindFailure != Failure::None)
            return fail(kindFailure, kindText(kind));
        if (create == Create::New)
            return fail(Failure::Other, QString::fromLocal8Bit(std::strerror(EEXIST)));
    } else if (errno != ENOENT || create == Create::No || kind == Kind::Folder) {
        return fail(failureOf(errno), QString::fromLocal8Bit(std::strerror(errno)));
    }

    int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    if (kind == Kind::Folder) {
        flags |= O_RDONLY | O_DIRECTORY;
    } else {
        flags |= access == Access::Read ? O_RDONLY : O_RDWR;
        if (create != Create::No)
            flags |= O_CREAT;
        if (create == Create::New)
            flags |= O_EXCL;
    }
    int opened;
    do
        opened = ::openat(at, encoded.constData(), flags, S_IRUSR | S_IWUSR);
    while (opened < 0 && errno == EINTR);
    if (opened < 0)
        return fail(failureOf(errno), QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st = {};
    if (::fstat(opened, &st) != 0 || !isKind(st, kind)) {
        ::close(opened);
        return fail(Failure::WrongKind, kindText(kind));
    }
    // Not waiting was for the opening only: a regular file's reads and writes then behave as usual.
    if (kind == Kind::File) {
        const int state = ::fcntl(opened, F_GETFL);
        if (state < 0 || ::fcntl(opened, F_SETFL, state & ~O_NONBLOCK) < 0) {
            const int code = errno;
            ::close(opened);
            return fail(failureOf(code), QString::fromLocal8Bit(std::strerror(code)));
        }
    }
    out.fd = opened;
    return out;
}

bool OpenedEntry::isOpen() const
{
    return fd >= 0;
}

OpenedEntry OpenedEntry::duplicate() const
{
    OpenedEntry out;
    out.path = path;
    if (fd >= 0)
        out.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (out.fd < 0) {
        out.failed = Failure::Other;
        out.error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    return out;
}

bool OpenedEntry::isOwn() const
{
    struct stat st = {};
    return fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
}

bool OpenedEntry::limitToOwner() const
{
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    return ::fchmod(fd, S_ISDIR(st.st_mode) ? S_IRWXU : S_IRUSR | S_IWUSR) == 0;
}

bool OpenedEntry::handTo(QFile& file)
{
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return false;
    fd = -1;
    return true;
}

QByteArray OpenedEntry::peek(int size) const
{
    QByteArray bytes(size, Qt::Uninitialized);
    int total = 0;
    while (fd >= 0 && total < size) {
        const ssize_t got = ::pread(fd, bytes.data() + total, size_t(size - total), off_t(total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += int(got);
    }
    bytes.truncate(total);
    return bytes;
}

QStringList OpenedEntry::entries() const
{
    QStringList names;
    if (fd < 0)
        return names;
    // A reading of its own, so that the folder's handle keeps no position of the walk.
    const int reading = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (reading < 0)
        return names;
    DIR* dir = ::fdopendir(reading);
    if (!dir) {
        ::close(reading);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    }
    ::closedir(dir);
    return names;
}

OpenedEntry::Failure OpenedEntry::kindAt(const QString& name, Kind kind) const
{
    struct stat st = {};
    if (fd < 0 || !isPlainName(name))
        return Failure::Other;
    if (::fstatat(fd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return failureOf(errno);
    return judge(st, kind);
}

bool OpenedEntry::namesEntry(const QString& name, const OpenedEntry& entry) const
{
    struct stat named = {};
    struct stat held = {};
    return fd >= 0 && entry.fd >= 0 && isPlainName(name) &&
           ::fstatat(fd, QFile::encodeName(name).constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(entry.fd, &held) == 0 && sameEntry(named, held);
}

bool OpenedEntry::makeFolderAt(const QString& name) const
{
    return fd >= 0 && isPlainName(name) && ::mkdirat(fd, QFile::encodeName(name).constData(), S_IRWXU) == 0;
}

bool OpenedEntry::removeAt(const QString& name) const
{
    if (fd < 0 || !isPlainName(name))
        return false;
    const QByteArray encoded = QFile::encodeName(name);
    struct stat st = {};
    if (::fstatat(fd, encoded.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(fd, encoded.constData(), 0) == 0 || errno == ENOENT;
    const OpenedEntry below = openAt(name, Kind::Folder);
    if (!below.isOpen())
        return false;
    bool emptied = true;
    for (const QString& entry : below.entries())
        emptied = below.removeAt(entry) && emptied;
    return emptied && removeEntryAt(name, below);
}

bool OpenedEntry::removeEntryAt(const QString& name, const OpenedEntry& entry) const
{
    struct stat st = {};
    if (!namesEntry(name, entry) || ::fstat(entry.fd, &st) != 0)
        return false;
    return ::unlinkat(fd, QFile::encodeName(name).constData(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0;
}

bool OpenedEntry::moveAt(const QString& name, const OpenedEntry& target, const QString& newName) const
{
    return fd >= 0 && target.fd >= 0 && isPlainName(name) && isPlainName(newName) &&
           ::renameat(fd, QFile::encodeName(name).constData(), target.fd,
                      QFile::encodeName(newName).constData()) == 0;
}

OpenedEntry OpenedEntry::makeUnnamed() const
{
    OpenedEntry out;
    out.path = path;
#ifdef O_TMPFILE
    if (fd >= 0)
        out.fd = ::openat(fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
#else
    errno = EOPNOTSUPP;
#endif
    if (out.fd < 0) {
        out.failed = failureOf(errno);
        out.error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    return out;
}

bool OpenedEntry::nameAt(const OpenedEntry& unnamed, const QString& name) const
{
    // Linked through the process's table of open files, which reaches a file that has no name.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(unnamed.fd);
    return fd >= 0 && unnamed.fd >= 0 && isPlainName(name) &&
           ::linkat(AT_FDCWD, self.constData(), fd, QFile::encodeName(name).constData(), AT_SYMLINK_FOLLOW) ==
               0;
}

QString OpenedEntry::reachOf(const QString& name) const
{
    // The process's table of open files reaches the folder itself, whatever its name has become.
    static const bool tableReachable = ::access("/proc/self/fd", X_OK) == 0;
    if (fd >= 0 && tableReachable)
        return QStringLiteral("/proc/self/fd/%1/%2").arg(fd).arg(name);
    return path + QLatin1Char('/') + name;
}

#endif
