// A system without /proc mounted, as the program can tell: every access check of a path under /proc
// answers ENOENT; every other one is the system's. Linked into a test ahead of the C library.

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

extern "C" int access(const char* path, int mode)
{
    using Access = int (*)(const char*, int);
    static const Access system = reinterpret_cast<Access>(::dlsym(RTLD_NEXT, "access"));
    if (std::strncmp(path, "/proc/", 6) == 0) {
        errno = ENOENT;
        return -1;
    }
    return system(path, mode);
}
