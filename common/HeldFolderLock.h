#pragma once
// An exclusive lock that the operating system holds for this process and lets go when the process ends,
// however it ends (flock where it exists; on Windows a handle shared with no second one of its kind): a
// lock that nobody holds any more is free, whatever the folder holds. It is taken on an opened folder
// itself, so no removal or rename of a file in it can take it away, or, where a file system locks only
// files opened for writing (NFS takes a lock for a lock of a range of such a file), on a file in the
// folder opened for writing. Only those who may open what is locked can take its lock: a folder only
// its user may open is locked by nobody else. The lock belongs to this object's own opening, so a second
// object in the same process is refused like another process is. The opening is never handed down to a
// program this process starts.

#include <QString>

class OpenedEntry;

class HeldFolderLock
{
public:
    enum class Result
    {
        Held,     // the lock is this object's until `release` or its end
        Busy,     // someone holds it
        Unserved, // the file system serves no locks of this kind (a network folder without its lock
                  // service, or one that locks only files opened for writing)
        Failed,   // see `errorString`
    };

    HeldFolderLock() = default;
    ~HeldFolderLock();
    HeldFolderLock(const HeldFolderLock&) = delete;
    HeldFolderLock& operator=(const HeldFolderLock&) = delete;

    // Tries once, without waiting, to take the lock of `folder`.
    Result take(const OpenedEntry& folder);
    // Tries once, without waiting, to take the lock of the regular file `name` in `folder`, opened for
    // writing and made for its owner only when missing; a link under the name is never followed.
    Result takeFileIn(const OpenedEntry& folder, const QString& name);
    // Lets the lock go.
    void release();

    QString errorString() const { return error; }

private:
#ifdef Q_OS_WIN
    void* handle = nullptr;
#else
    // Locks `opened`, which becomes this object's when held and is closed otherwise.
    Result lockOpened(int opened, const QString& name);

    int fd = -1;
#endif
    QString error;
};
