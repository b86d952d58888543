#pragma once
// An exclusive lock on an opened folder that the operating system holds for this process and lets go
// when the process ends, however it ends (flock where it exists; on Windows a handle that refuses a
// second one asking to remove or rename the folder): a lock that nobody holds any more is free, whatever
// the folder holds. It is taken on the folder itself, so no removal or rename of a file in it can take
// it away. The lock belongs to this object's own opening of the folder, so a second object in the same
// process is refused like another process is. The opening is never handed down to a program this
// process starts.

#include <QString>

class OpenedEntry;

class HeldFolderLock
{
public:
    enum class Result
    {
        Held,     // the lock is this object's until `release` or its end
        Busy,     // someone holds it
        Unserved, // the file system serves no locks (a network folder without its lock service)
        Failed,   // see `errorString`
    };

    HeldFolderLock() = default;
    ~HeldFolderLock();
    HeldFolderLock(const HeldFolderLock&) = delete;
    HeldFolderLock& operator=(const HeldFolderLock&) = delete;

    // Tries once, without waiting, to take the lock of `folder`.
    Result take(const OpenedEntry& folder);
    // Lets the lock go.
    void release();

    QString errorString() const { return error; }

private:
#ifdef Q_OS_WIN
    void* handle = nullptr;
#else
    int fd = -1;
#endif
    QString error;
};
