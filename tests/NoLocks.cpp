// A folder whose file system serves no locks, as a network folder without its lock service: every
// flock on a file under the folder named by KPX_NO_LOCKS_UNDER answers ENOLCK; every other one is
// the system's. Linked into a test ahead of the C library, or preloaded into the program.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

bool underFolder(int fd)
{
    const char* folder = std::getenv("KPX_NO_LOCKS_UNDER");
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

} // namespace

extern "C" int flock(int fd, int operation)
{
    using Flock = int (*)(int, int);
    static const Flock system = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    if (underFolder(fd)) {
        errno = ENOLCK;
        return -1;
    }
    return system(fd, operation);
}
