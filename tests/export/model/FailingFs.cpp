// A file system of the tests' own, through FUSE: it passes everything on to a folder it is given, as a
// share or a stick passes it on to its medium, and can fail where real ones fail only late: at the close
// of a file (a FUSE file system's flush, NFS writing back at close, a quota) or when a file is flushed
// to the medium (fsync). It logs, in order, every folder made or opened, flush, fsync, rename, link and
// fsync of a folder it is asked for, and every rename or link it refuses, so a test can tell what reached
// the medium before what took its name, and how often a move was tried.
//
//   failingfs BACKING MOUNTPOINT LOG [--fail-flush SUFFIX] [--fail-fsync SUFFIX] [--fail-read SUFFIX]
//             [--fsyncdir-errno N] [--no-rename2] [--no-links] [--made-after-look SUFFIX] [--renumber]
//
// --fail-flush / --fail-fsync: a file whose path ends in SUFFIX, opened for writing, fails its close
// (flush) or its fsync with EIO. --fail-read: a file whose path ends in SUFFIX fails with EIO every read
// that begins past its first 128 KiB, as a medium with a bad block there. --fsyncdir-errno: every fsync of a
// folder answers that error, as some FUSE file systems answer EINVAL. --no-rename2: a rename that must not
// replace answers EINVAL, as file systems without it do. --no-links: no hard link can be made (EPERM),
// as on FAT. --made-after-look: the first time a missing entry whose path ends in SUFFIX is looked up,
// it is answered missing and a folder is made under its name right after, as another process making it
// at that moment would. --renumber: a file gets a number of its own each time nothing holds it any more,
// as a daemon that numbers entries as it looks them up (exFAT's) once the system let go of it.
//
// It runs in the foreground, on one thread, so the log is in the order of the calls.

#define FUSE_USE_VERSION 31

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

int backing = -1;
int logFd = -1;
std::string failFlush;
std::string failFsync;
std::string failRead;
std::string madeAfterLook;
int fsyncdirErrno = 0;
bool noRename2 = false;
bool noLinks = false;
bool renumber = false;
// Of each file on the backing folder, by its number there: the handles open on it, and how many times
// nothing held it any more.
std::map<ino_t, int> handlesOn;
std::map<ino_t, unsigned> letGo;

std::string rel(const char* path)
{
    return path[1] ? std::string(path + 1) : std::string(".");
}

void logLine(const std::string& line)
{
    const std::string text = line + "\n";
    if (logFd >= 0 && ::write(logFd, text.data(), text.size()) < 0)
        std::perror("failingfs: log");
}

bool endsWith(const char* path, const std::string& suffix)
{
    const size_t length = std::strlen(path);
    return !suffix.empty() && length >= suffix.size() &&
           std::strcmp(path + length - suffix.size(), suffix.c_str()) == 0;
}

// What a handle carries: the system's own, whether it was opened for writing (the calls after the
// opening are not told), and a folder's reading.
struct Opened
{
    int fd;
    bool writes;
    DIR* dir;
};

Opened* openedOf(const fuse_file_info* fi)
{
    return reinterpret_cast<Opened*>(uintptr_t(fi->fh));
}

int fdOf(const fuse_file_info* fi)
{
    return openedOf(fi)->fd;
}

int keep(fuse_file_info* fi, int fd)
{
    if (fd < 0)
        return -errno;
    struct stat st = {};
    if (::fstat(fd, &st) == 0)
        ++handlesOn[st.st_ino];
    fi->fh =
        uint64_t(reinterpret_cast<uintptr_t>(new Opened{fd, (fi->flags & O_ACCMODE) != O_RDONLY, nullptr}));
    return 0;
}

int result(int value)
{
    return value < 0 ? -errno : value;
}

// Where a file with a bad block can be read from no further.
constexpr off_t kReadable = 128 * 1024;

int doGetattr(const char* path, struct stat* st, fuse_file_info* fi)
{
    if (fi)
        return result(::fstat(fdOf(fi), st));
    const int found = result(::fstatat(backing, rel(path).c_str(), st, AT_SYMLINK_NOFOLLOW));
    if (found == 0 && renumber && S_ISREG(st->st_mode) && handlesOn[st->st_ino] == 0)
        st->st_ino ^= ino_t(letGo[st->st_ino]) << 40;
    if (found == -ENOENT && endsWith(path, madeAfterLook)) {
        madeAfterLook.clear();
        if (::mkdirat(backing, rel(path).c_str(), 0755) == 0)
            logLine(std::string("made after the look ") + path);
    }
    return found;
}

int doReadlink(const char* path, char* buffer, size_t size)
{
    const ssize_t length = ::readlinkat(backing, rel(path).c_str(), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}

int doMkdir(const char* path, mode_t mode)
{
    logLine(std::string("mkdir ") + path);
    return result(::mkdirat(backing, rel(path).c_str(), mode));
}

int doUnlink(const char* path)
{
    return result(::unlinkat(backing, rel(path).c_str(), 0));
}

int doRmdir(const char* path)
{
    return result(::unlinkat(backing, rel(path).c_str(), AT_REMOVEDIR));
}

int doSymlink(const char* target, const char* path)
{
    return result(::symlinkat(target, backing, rel(path).c_str()));
}

int doRename(const char* from, const char* to, unsigned int flags)
{
    if (flags && noRename2) {
        logLine(std::string("refused rename2 ") + from + " " + to);
        return -EINVAL;
    }
    const int done = ::renameat2(backing, rel(from).c_str(), backing, rel(to).c_str(), flags);
    const int code = errno;
    if (done == 0)
        logLine(std::string("rename ") + from + " " + to);
    return done == 0 ? 0 : -code;
}

int doLink(const char* from, const char* to)
{
    if (noLinks) {
        logLine(std::string("refused link ") + from + " " + to);
        return -EPERM;
    }
    const int done = ::linkat(backing, rel(from).c_str(), backing, rel(to).c_str(), 0);
    const int code = errno;
    if (done == 0)
        logLine(std::string("link ") + from + " " + to);
    return done == 0 ? 0 : -code;
}

int doChmod(const char* path, mode_t mode, fuse_file_info* fi)
{
    if (fi)
        return result(::fchmod(fdOf(fi), mode));
    return result(::fchmodat(backing, rel(path).c_str(), mode, 0));
}

int doChown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi)
{
    if (fi)
        return result(::fchown(fdOf(fi), uid, gid));
    return result(::fchownat(backing, rel(path).c_str(), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int doTruncate(const char* path, off_t size, fuse_file_info* fi)
{
    if (fi)
        return result(::ftruncate(fdOf(fi), size));
    const int fd = ::openat(backing, rel(path).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    const int done = result(::ftruncate(fd, size));
    ::close(fd);
    return done;
}

int doUtimens(const char* path, const struct timespec tv[2], fuse_file_info* fi)
{
    if (fi)
        return result(::futimens(fdOf(fi), tv));
    return result(::utimensat(backing, rel(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}

int doOpen(const char* path, fuse_file_info* fi)
{
    return keep(fi, ::openat(backing, rel(path).c_str(), fi->flags | O_CLOEXEC));
}

int doCreate(const char* path, mode_t mode, fuse_file_info* fi)
{
    return keep(fi, ::openat(backing, rel(path).c_str(), fi->flags | O_CREAT | O_CLOEXEC, mode));
}

int doRead(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    if (endsWith(path, failRead) && offset >= kReadable)
        return -EIO;
    const ssize_t got = ::pread(fdOf(fi), buffer, size, offset);
    return got < 0 ? -errno : int(got);
}

int doWrite(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    const ssize_t written = ::pwrite(fdOf(fi), buffer, size, offset);
    return written < 0 ? -errno : int(written);
}

int doStatfs(const char*, struct statvfs* st)
{
    return result(::fstatvfs(backing, st));
}

int doFlush(const char* path, fuse_file_info* fi)
{
    logLine(std::string("flush ") + path);
    return openedOf(fi)->writes && endsWith(path, failFlush) ? -EIO : 0;
}

int doRelease(const char*, fuse_file_info* fi)
{
    struct stat st = {};
    if (::fstat(fdOf(fi), &st) == 0 && --handlesOn[st.st_ino] == 0)
        ++letGo[st.st_ino];
    ::close(fdOf(fi));
    delete openedOf(fi);
    return 0;
}

int doFsync(const char* path, int, fuse_file_info* fi)
{
    logLine(std::string("fsync ") + path);
    if (openedOf(fi)->writes && endsWith(path, failFsync))
        return -EIO;
    return result(::fsync(fdOf(fi)));
}

int doOpendir(const char* path, fuse_file_info* fi)
{
    logLine(std::string("opendir ") + path);
    const int fd = ::openat(backing, rel(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        return -code;
    }
    fi->fh = uint64_t(reinterpret_cast<uintptr_t>(new Opened{::dirfd(dir), false, dir}));
    return 0;
}

DIR* dirOf(fuse_file_info* fi)
{
    return openedOf(fi)->dir;
}

int doReaddir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* fi, fuse_readdir_flags)
{
    DIR* dir = dirOf(fi);
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags(0)))
            break;
    }
    return 0;
}

int doReleasedir(const char*, fuse_file_info* fi)
{
    ::closedir(dirOf(fi));
    delete openedOf(fi);
    return 0;
}

int doFsyncdir(const char* path, int, fuse_file_info* fi)
{
    logLine(std::string("fsyncdir ") + path);
    if (fsyncdirErrno)
        return -fsyncdirErrno;
    return result(::fsync(fdOf(fi)));
}

int doAccess(const char* path, int mask)
{
    return result(::faccessat(backing, rel(path).c_str(), mask, AT_SYMLINK_NOFOLLOW));
}

void* doInit(fuse_conn_info*, fuse_config* config)
{
    // Every call reaches the file system: no answer is kept in the kernel.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s BACKING MOUNTPOINT LOG [options]\n", argv[0]);
        return 2;
    }
    backing = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    logFd = ::open(argv[3], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (backing < 0 || logFd < 0) {
        std::perror("failingfs");
        return 2;
    }
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        const bool valued = i + 1 < argc;
        if (option == "--fail-flush" && valued)
            failFlush = argv[++i];
        else if (option == "--fail-fsync" && valued)
            failFsync = argv[++i];
        else if (option == "--fail-read" && valued)
            failRead = argv[++i];
        else if (option == "--made-after-look" && valued)
            madeAfterLook = argv[++i];
        else if (option == "--fsyncdir-errno" && valued)
            fsyncdirErrno = std::atoi(argv[++i]);
        else if (option == "--no-rename2")
            noRename2 = true;
        else if (option == "--no-links")
            noLinks = true;
        else if (option == "--renumber")
            renumber = true;
        else {
            std::fprintf(stderr, "failingfs: unknown option %s\n", option.c_str());
            return 2;
        }
    }

    fuse_operations ops = {};
    ops.getattr = doGetattr;
    ops.readlink = doReadlink;
    ops.mkdir = doMkdir;
    ops.unlink = doUnlink;
    ops.rmdir = doRmdir;
    ops.symlink = doSymlink;
    ops.rename = doRename;
    ops.link = doLink;
    ops.chmod = doChmod;
    ops.chown = doChown;
    ops.truncate = doTruncate;
    ops.open = doOpen;
    ops.read = doRead;
    ops.write = doWrite;
    ops.statfs = doStatfs;
    ops.flush = doFlush;
    ops.release = doRelease;
    ops.fsync = doFsync;
    ops.opendir = doOpendir;
    ops.readdir = doReaddir;
    ops.releasedir = doReleasedir;
    ops.fsyncdir = doFsyncdir;
    ops.init = doInit;
    ops.access = doAccess;
    ops.create = doCreate;
    ops.utimens = doUtimens;

    std::vector<char*> args{argv[0],
                            argv[2],
                            const_cast<char*>("-f"),
                            const_cast<char*>("-s"),
                            const_cast<char*>("-o"),
                            const_cast<char*>("fsname=failingfs")};
    return fuse_main(int(args.size()), args.data(), &ops, nullptr);
}
