#include "OpenedEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <iterator>

#ifdef Q_OS_WIN
#include <cerrno>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>
#endif

namespace {

using Failure = OpenedEntry::Failure;
using Kind = OpenedEntry::Kind;

QString kindText(Kind kind)
{
    return kind == Kind::File ? QStringLiteral("not a regular file") : QStringLiteral("not a folder");
}

} // namespace

QString OpenedEntry::randomName(const QString& prefix)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = prefix;
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name;
}

bool OpenedEntry::isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

namespace {

// File systems by their kind (the system's statfs f_type).
enum FileSystemKind : quint64
{
    Ext = 0xEF53, // ext2, ext3, ext4
    Xfs = 0x58465342,
    Btrfs = 0x9123683E,
    Tmpfs = 0x01021994,
    F2fs = 0xF2F52010,
    Ntfs3 = 0x7366746E,
    Vfat = 0x4D44, // vfat, msdos
    Exfat = 0x2011BAB0,
};

// Whether `fileSystemKind` is one of `kinds`. The system's kinds are 32-bit numbers, which a 32-bit
// system may hand over sign-extended.
template <std::size_t N> bool isAmong(quint64 fileSystemKind, const quint64 (&kinds)[N])
{
    return std::find(std::begin(kinds), std::end(kinds), fileSystemKind & 0xFFFFFFFFu) != std::end(kinds);
}

} // namespace

OpenedEntry::KnownBy OpenedEntry::knownOn(quint64 fileSystemKind)
{
    // The kinds known to keep a file's number for its life: it tells where the file lies on the medium,
    // or is kept in the file's own record there.
    static const quint64 byNumber[] = {
        Ext,        Xfs, Btrfs, Tmpfs, F2fs, Ntfs3,
        0x858458F6, // ramfs
        0x5346544E, // ntfs
        0x3153464A, // jfs
        0x52654973, // reiserfs
        0x2FC12FC1, // zfs
        0xCA451A4E, // bcachefs
        0x3434,     // nilfs2
        0x482B,     // hfsplus
    };
    // The kernel's own FAT and exFAT: a file read in again gets a number free at that moment, and its times
    // are the ones the kernel wrote, within their granularity.
    static const quint64 bySizeAndTime[] = {Vfat, Exfat};
    if (isAmong(fileSystemKind, byNumber))
        return KnownBy::Number;
    if (isAmong(fileSystemKind, bySizeAndTime))
        return KnownBy::SizeAndTime;
    // FUSE, shares, overlays and kinds not known here.
    return KnownBy::Size;
}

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
    kept = other.kept;
    keptDevice = other.keptDevice;
    keptNumber = other.keptNumber;
    keptSize = other.keptSize;
    keptTime = other.keptTime;
    keptBy = other.keptBy;
    readable = other.readable;
    other.opened = false;
    return *this;
}

OpenedEntry OpenedEntry::folder(const QString& path, Reading /*reading*/)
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
        (!info.exists() && create == Create::No) || (info.exists() && create != Create::No)) {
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
        if (create == Create::New)
            made.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    out.opened = true;
    return out;
}

bool OpenedEntry::isOpen() const
{
    return opened;
}

bool OpenedEntry::isReadable() const
{
    return opened;
}

bool OpenedEntry::othersMayWrite() const
{
    return false;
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

bool OpenedEntry::write(const QByteArray& bytes)
{
    if (!opened)
        return false;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
        file.flush())
        return true;
    error = path + QStringLiteral(": ") + file.errorString();
    return false;
}

bool OpenedEntry::shareWith(QFile& file, QIODevice::OpenMode mode) const
{
    file.setFileName(path);
    return opened && file.open(mode);
}

QString OpenedEntry::reach() const
{
    return path;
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

namespace {

// The volume and file index of the file `path` names, never through a link; false when it names none.
bool fileIndexOf(const QString& path, quint64& volume, quint64& index)
{
    const HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()), 0,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool found = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    volume = info.dwVolumeSerialNumber;
    index = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return found;
}

} // namespace

bool OpenedEntry::namesEntry(const QString& name, const OpenedEntry& entry) const
{
    if (!opened || !isPlainName(name))
        return false;
    if (entry.opened)
        return QFileInfo(QDir(path).filePath(name)) == QFileInfo(entry.path);
    const QFileInfo named(QDir(path).filePath(name));
    quint64 volume = 0;
    quint64 index = 0;
    return named.isFile() && !named.isSymLink() && fileIndexOf(named.filePath(), volume, index) &&
           entry.isKept(volume, index, named.size(), 0);
}

bool OpenedEntry::isKept(quint64 device, quint64 number, qint64 size, qint64 /*time*/) const
{
    return kept && device == keptDevice && number == keptNumber && size == keptSize;
}

bool OpenedEntry::takeBack(const OpenedEntry& folder, const QString& name)
{
    if (opened)
        return true;
    opened = folder.namesEntry(name, *this);
    if (!opened)
        error = path + QStringLiteral(": no longer the file written");
    return opened;
}

bool OpenedEntry::startFlush()
{
    // The system offers no start of a flush: sync makes it whole.
    return opened;
}

quint64 OpenedEntry::fileSystemKind() const
{
    return 0;
}

void OpenedEntry::letGo(quint64 /*fileSystemKind*/)
{
    if (!opened)
        return;
    kept = fileIndexOf(path, keptDevice, keptNumber);
    keptSize = QFileInfo(path).size();
    opened = false;
}

bool OpenedEntry::makeFolderAt(const QString& name) const
{
    return opened && isPlainName(name) && QDir(path).mkdir(name);
}

bool OpenedEntry::removeAt(const QString& name) const
{
    const QFileInfo info(QDir(path).filePath(name));
    return opened && isPlainName(name) &&
           (info.isDir() && !info.isSymLink() && !info.isJunction() ? QDir(path).rmdir(name)
                                                                    : QDir(path).remove(name));
}

bool OpenedEntry::emptyBut(const QString& kept, int /*depth*/, bool* tooDeep) const
{
    if (tooDeep)
        *tooDeep = false;
    bool emptied = opened;
    for (const QString& name : entries()) {
        const QFileInfo info(QDir(path).filePath(name));
        const bool folder = info.isDir() && !info.isSymLink() && !info.isJunction();
        emptied = (name == kept || (folder ? QDir(info.filePath()).removeRecursively() : removeAt(name))) &&
                  emptied;
    }
    return emptied;
}

bool OpenedEntry::removeEntryAt(const QString& name, const OpenedEntry& entry) const
{
    return namesEntry(name, entry) && removeAt(name);
}

bool OpenedEntry::moveAt(const QString& name, const OpenedEntry& target, const QString& newName) const
{
    const QString from = QDir::toNativeSeparators(QDir(path).filePath(name));
    const QString to = QDir::toNativeSeparators(QDir(target.path).filePath(newName));
    return opened && target.opened &&
           MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                       reinterpret_cast<const wchar_t*>(to.utf16()), MOVEFILE_REPLACE_EXISTING) != 0;
}

OpenedEntry::MoveLock::~MoveLock() = default;

bool OpenedEntry::moveNewAt(const QString& name, const OpenedEntry& target, const QString& newName,
                            MoveLock* /*lock*/) const
{
    const QString from = QDir::toNativeSeparators(QDir(path).filePath(name));
    const QString to = QDir::toNativeSeparators(QDir(target.path).filePath(newName));
    // Without MOVEFILE_REPLACE_EXISTING the system refuses a name that is taken, in the same step.
    if (opened && target.opened && isPlainName(name) && isPlainName(newName) &&
        MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                    reinterpret_cast<const wchar_t*>(to.utf16()), 0) != 0)
        return true;
    const DWORD code = GetLastError();
    errno = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? EEXIST : EIO;
    return false;
}

bool OpenedEntry::sync()
{
    // A folder keeps no handle here, and the system offers no flush of one.
    if (!opened || QFileInfo(path).isDir())
        return opened;
    QFile file(path);
    if (file.open(QIODevice::ReadWrite) &&
        FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()))) != 0) {
        file.close();
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    error =
        path + QStringLiteral(": ") +
        (file.error() != QFileDevice::NoError ? file.errorString()
                                              : QStringLiteral("not flushed, error %1").arg(GetLastError()));
    errno = EIO;
    return false;
}

bool OpenedEntry::reachesThroughHandles()
{
    return false;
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

qint64 nanoseconds(const struct timespec& time)
{
    return qint64(time.tv_sec) * 1000000000 + qint64(time.tv_nsec);
}

// The coarsest time a file system that numbers files anew keeps (FAT's 2 s), in nanoseconds.
constexpr qint64 kCoarsestTime = 2000000000;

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
        kept = other.kept;
        keptDevice = other.keptDevice;
        keptNumber = other.keptNumber;
        keptSize = other.keptSize;
        keptTime = other.keptTime;
        keptBy = other.keptBy;
        readable = other.readable;
        other.fd = -1;
    }
    return *this;
}

OpenedEntry OpenedEntry::folder(const QString& path, Reading reading)
{
    OpenedEntry out;
    out.path = path;
    const QByteArray encoded = QFile::encodeName(path);
    int opened;
    do
        opened = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (opened < 0 && errno == EINTR);
    // A folder that may be entered but not read (a drop folder): a handle that only reaches its entries
    // serves to make, move and remove them.
    if (opened < 0 && errno == EACCES && reading == Reading::Optional) {
        const int code = errno;
        do
            opened = ::open(encoded.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        while (opened < 0 && errno == EINTR);
        if (opened >= 0) {
            out.readable = false;
            out.error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
        }
        errno = code;
    }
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

    // Why what has the name is refused, when it is no `kind`: Failure::None when it is one.
    const auto refusal = [kind](const struct stat& st, QString& why) {
        const Failure kindFailure = judge(st, kind);
        why = kindFailure == Failure::Link ? QStringLiteral("a link, not followed") : kindText(kind);
        return kindFailure;
    };
    // Judged before it is opened, so that a pipe or a device is never opened at all, and checked again
    // on what was opened, in case something else took the name in between. A file made new is not looked
    // for first (through a network file system, a round trip): it is made only where nothing has the
    // name, and what has it is looked at only to say what it is.
    const bool making = create != Create::No && kind == Kind::File;
    struct stat before = {};
    QString why;
    if (!making && ::fstatat(at, encoded.constData(), &before, AT_SYMLINK_NOFOLLOW) == 0) {
        const Failure kindFailure = refusal(before, why);
        if (kindFailure != Failure::None)
            return fail(kindFailure, why);
        if (create != Create::No)
            return fail(Failure::Other, QString::fromLocal8Bit(std::strerror(EEXIST)));
    } else if (!making && (errno != ENOENT || create == Create::No || kind == Kind::Folder)) {
        return fail(failureOf(errno), QString::fromLocal8Bit(std::strerror(errno)));
    }

    int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    if (kind == Kind::Folder) {
        flags |= O_RDONLY | O_DIRECTORY;
    } else {
        flags |= access == Access::Read ? O_RDONLY : O_RDWR;
        if (create != Create::No)
            flags |= O_CREAT | O_EXCL;
    }
    const mode_t permissions = create == Create::NewAsSaved
                                   ? S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH
                                   : S_IRUSR | S_IWUSR;
    int opened;
    do
        opened = ::openat(at, encoded.constData(), flags, permissions);
    while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        const int code = errno;
        if (making && code == EEXIST &&
            ::fstatat(at, encoded.constData(), &before, AT_SYMLINK_NOFOLLOW) == 0) {
            const Failure kindFailure = refusal(before, why);
            if (kindFailure != Failure::None)
                return fail(kindFailure, why);
        }
        return fail(failureOf(code), QString::fromLocal8Bit(std::strerror(code)));
    }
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

bool OpenedEntry::isReadable() const
{
    return fd >= 0 && readable;
}

bool OpenedEntry::othersMayWrite() const
{
    struct stat st = {};
    return fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() ||
           (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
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

bool OpenedEntry::write(const QByteArray& bytes)
{
    const auto fail = [this](int code) {
        error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
        errno = code;
        return false;
    };
    // Why it never opened says more than that it is not open.
    if (fd < 0)
        return false;
    if (::ftruncate(fd, 0) != 0)
        return fail(errno);
    for (qint64 at = 0; at < bytes.size();) {
        const ssize_t written = ::pwrite(fd, bytes.constData() + at, size_t(bytes.size() - at), off_t(at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return fail(errno);
        // Nothing written and no error told: the device takes no more.
        if (written == 0)
            return fail(ENOSPC);
        at += written;
    }
    return true;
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
    if (fd < 0 || !isPlainName(name) ||
        ::fstatat(fd, QFile::encodeName(name).constData(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    struct stat held = {};
    if (entry.fd >= 0)
        return ::fstat(entry.fd, &held) == 0 && sameEntry(named, held);
    return S_ISREG(named.st_mode) && entry.isKept(quint64(named.st_dev), quint64(named.st_ino),
                                                  qint64(named.st_size), nanoseconds(named.st_mtim));
}

bool OpenedEntry::isKept(quint64 device, quint64 number, qint64 size, qint64 time) const
{
    if (!kept || device != keptDevice || size != keptSize)
        return false;
    switch (keptBy) {
    case KnownBy::Number:
        return number == keptNumber;
    case KnownBy::SizeAndTime:
        // The number tells nothing: a number freed is given to the next file read in. The time read back
        // from the medium may be cut to what it keeps (FAT's 2 s, exFAT's 10 ms).
        return qAbs(time - keptTime) < kCoarsestTime;
    case KnownBy::Size:
        break;
    }
    return true;
}

bool OpenedEntry::takeBack(const OpenedEntry& folder, const QString& name)
{
    if (fd >= 0)
        return true;
    // Opened for writing, as a file system may flush only what such a handle wrote (FUSE hands each
    // flush to its daemon with the handle it was asked through).
    OpenedEntry again = folder.openAt(name, Kind::File, Access::ReadWrite);
    struct stat st = {};
    if (!again.isOpen() || ::fstat(again.fd, &st) != 0 ||
        !isKept(quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), nanoseconds(st.st_mtim))) {
        error = again.isOpen() ? path + QStringLiteral(": no longer the file written") : again.errorString();
        return false;
    }
    fd = again.fd;
    again.fd = -1;
    return true;
}

bool OpenedEntry::startFlush()
{
    if (fd < 0) {
        error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EBADF));
        errno = EBADF;
        return false;
    }
    if (::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 || errno == EINVAL || errno == ESPIPE ||
        errno == ENOSYS || errno == EOPNOTSUPP)
        return true;
    const int code = errno;
    error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
    errno = code;
    return false;
}

quint64 OpenedEntry::fileSystemKind() const
{
    struct statfs system = {};
    return fd >= 0 && ::fstatfs(fd, &system) == 0 ? quint64(system.f_type) : 0;
}

void OpenedEntry::letGo(quint64 fileSystemKind)
{
    if (fd < 0)
        return;
    struct stat st = {};
    const bool known = ::fstat(fd, &st) == 0;
    if (known && !kept)
        keptBy = knownOn(fileSystemKind);
    kept = known;
    keptDevice = quint64(st.st_dev);
    keptNumber = quint64(st.st_ino);
    keptSize = qint64(st.st_size);
    keptTime = nanoseconds(st.st_mtim);
    ::close(fd);
    fd = -1;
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
    return ::unlinkat(fd, encoded.constData(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0 ||
           errno == ENOENT;
}

bool OpenedEntry::emptyBut(const QString& kept, int depth, bool* tooDeep) const
{
    // The folders being emptied, this one first: each one's reading of its entries and its name in the
    // one above. Only names are held, never a path, and one reading a level.
    struct Level
    {
        DIR* dir;
        QByteArray name;
    };
    std::vector<Level> levels;
    bool emptied = true;
    bool deep = false;
    // The entry `name` of the folder `at`, `below` levels under this one: anything but a folder goes at
    // once, and so does an empty folder; a folder with something in it is entered, unless it lies deeper
    // than the walk goes.
    const auto take = [&](int at, const char* name, int below) {
        struct stat st = {};
        if (::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            emptied = errno == ENOENT && emptied;
            return;
        }
        if (::unlinkat(at, name, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT)
            return;
        if (!S_ISDIR(st.st_mode) || (errno != ENOTEMPTY && errno != EEXIST) || below > depth) {
            deep = deep || (S_ISDIR(st.st_mode) && below > depth);
            emptied = false;
            return;
        }
        const int opened = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        DIR* dir = opened >= 0 ? ::fdopendir(opened) : nullptr;
        if (!dir) {
            if (opened >= 0)
                ::close(opened);
            emptied = false;
            return;
        }
        levels.push_back({dir, QByteArray(name)});
    };

    const int self = fd >= 0 ? ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR* top = self >= 0 ? ::fdopendir(self) : nullptr;
    if (!top) {
        if (self >= 0)
            ::close(self);
        return false;
    }
    const QByteArray keptName = QFile::encodeName(kept);
    levels.push_back({top, QByteArray()});
    while (!levels.empty()) {
        DIR* const dir = levels.back().dir;
        if (const dirent* entry = ::readdir(dir)) {
            const bool itself = std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0;
            if (!itself && (levels.size() > 1 || keptName != entry->d_name))
                take(::dirfd(dir), entry->d_name, int(levels.size()));
            continue;
        }
        // A folder read to its end goes, when it is empty now, from the folder above.
        const QByteArray name = levels.back().name;
        ::closedir(dir);
        levels.pop_back();
        if (!levels.empty() && ::unlinkat(::dirfd(levels.back().dir), name.constData(), AT_REMOVEDIR) != 0)
            emptied = false;
    }
    if (tooDeep)
        *tooDeep = deep;
    return emptied;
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

OpenedEntry::MoveLock::~MoveLock()
{
    if (fd >= 0)
        ::close(fd);
}

bool OpenedEntry::moveNewAt(const QString& name, const OpenedEntry& target, const QString& newName,
                            MoveLock* lock) const
{
    if (fd < 0 || target.fd < 0 || !isPlainName(name) || !isPlainName(newName)) {
        errno = EBADF;
        return false;
    }
    const QByteArray from = QFile::encodeName(name);
    const QByteArray to = QFile::encodeName(newName);
    // A way of moving the folder refused is not tried again in the series: through a network file system
    // each try is a round trip.
    MoveLock own;
    MoveLock& held = lock ? *lock : own;
    if (!held.noRenameWithoutReplacing) {
        if (::renameat2(fd, from.constData(), target.fd, to.constData(), RENAME_NOREPLACE) == 0)
            return true;
        // Refused for what the file system cannot do (EINVAL through FUSE), not for the name.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOTSUP)
            return false;
        held.noRenameWithoutReplacing = true;
    }
    // A link is made only under a free name; the old name then goes, and the file is where it was
    // meant to be even when that fails: its work folder goes with it.
    if (!held.noLinks) {
        if (::linkat(fd, from.constData(), target.fd, to.constData(), 0) == 0) {
            ::unlinkat(fd, from.constData(), 0);
            return true;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOTSUP && errno != ENOSYS && errno != EMLINK)
            return false;
        held.noLinks = true;
    }
    // Neither: the name is looked up and the file renamed while the series of moves holds the folder's
    // lock, which every other such series waits a little for, once. Where no lock is served, or another
    // holds it for longer than any series of moves takes, the moves go on without it.
    if (!held.tried) {
        held.tried = true;
        constexpr auto kLockWait = std::chrono::seconds(2);
        const auto start = std::chrono::steady_clock::now();
        const int guard = ::openat(target.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (guard >= 0) {
            if (::flock(guard, LOCK_EX | LOCK_NB) == 0) {
                held.fd = guard;
                break;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                ::close(guard);
                break;
            }
            if (std::chrono::steady_clock::now() - start >= kLockWait) {
                held.busy = true;
                ::close(guard);
                break;
            }
            ::usleep(1000);
        }
    }
    struct stat st = {};
    bool moved = false;
    if (::fstatat(target.fd, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        errno = EEXIST;
    else if (errno == ENOENT)
        moved = ::renameat(fd, from.constData(), target.fd, to.constData()) == 0;
    // A move's own lock goes with it; errno still tells how the move went.
    const int code = errno;
    if (own.fd >= 0)
        ::close(own.fd);
    own.fd = -1;
    errno = code;
    return moved;
}

bool OpenedEntry::sync()
{
    const auto fail = [this](int code) {
        error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
        errno = code;
        return false;
    };
    if (fd < 0)
        return fail(EBADF);
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return fail(errno);
    // A file's data and what reading it back needs (its size, where its blocks lie), not its times: its
    // name reaches the medium with its folder's flush. Only this file's writes are waited for, never what
    // others left unwritten on the same file system.
    int synced;
    do
        synced = S_ISREG(st.st_mode) ? ::fdatasync(fd) : ::fsync(fd);
    while (synced != 0 && errno == EINTR);
    // Some file systems (FUSE ones among them) offer no flush of a folder: the flushes of its files are
    // then all there is to make durable. One mounted read-only holds nothing unwritten.
    if (synced != 0 && S_ISDIR(st.st_mode) &&
        (errno == EINVAL || errno == EOPNOTSUPP || errno == ENOTSUP || errno == ENOSYS || errno == EROFS))
        return true;
    if (synced != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode))
        return true;
    // The system closes the handle whatever it answers: EINTR is not tried again.
    const int closing = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (closing < 0 || ::close(closing) != 0)
        return fail(errno);
    return true;
}

bool OpenedEntry::shareWith(QFile& file, QIODevice::OpenMode mode) const
{
    const int shared = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (shared >= 0 && file.open(shared, mode, QFileDevice::AutoCloseHandle))
        return true;
    if (shared >= 0)
        ::close(shared);
    return false;
}

QString OpenedEntry::reach() const
{
    if (fd >= 0 && reachesThroughHandles())
        return QStringLiteral("/proc/self/fd/%1").arg(fd);
    return path;
}

bool OpenedEntry::reachesThroughHandles()
{
    // The process's table of open files reaches a folder itself, whatever its name has become.
    static const bool tableReachable = ::access("/proc/self/fd", X_OK) == 0;
    return tableReachable;
}

#endif
