// Folders whose file system serves no locks, or serves them as a network file system does. Every flock
// on a file under the folder named by KPX_NO_LOCKS_UNDER answers ENOLCK, as a network folder without
// its lock service. Under the folder named by KPX_WRITE_LOCKS_ONLY_UNDER, an exclusive flock on anything
// not opened for writing (a folder, a file opened to be read) answers EBADF, as NFS does, where a lock
// is a lock of a range of a file opened for writing. Every other one is the system's. Linked into a
// test ahead of the C library, or preloaded into the program.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

bool underFolder(int fd, const char* variable)
{
    const char* folder = std::getenv(variable);
    if (!folder || !*folder)
        return false;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(self, target, sizeof target - 1);
    if (length <= 0)
        return false;
    target[length] = '\0';
    const size_t size = std::strlen(folder);
    return std::strncmp(target, folder, size) == 0 && (target[size] == '/' || target[size] == '\0');
}

bool openedForWriting(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

} // namespace

extern "C" int flock(int fd, int operation)
{
    using Flock = int (*)(int, int);
    static const Flock system = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    if (underFolder(fd, "KPX_NO_LOCKS_UNDER")) {
        errno = ENOLCK;
        return -1;
    }
    if ((operation & LOCK_EX) && !openedForWriting(fd) && underFolder(fd, "KPX_WRITE_LOCKS_ONLY_UNDER")) {
        errno = EBADF;
        return -1;
    }
    return system(fd, operation);
}
