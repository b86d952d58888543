#pragma once
// An exclusive lock on a file that the operating system holds for this process and lets go when the
// process ends, however it ends (flock where it exists, LockFileEx on Windows): a lock that nobody
// holds any more is free whatever the file says. The lock belongs to this object's own opening of
// the file, so a second object in the same process is refused like another process is. The file is
// never handed down to a program this process starts.

#include <QByteArray>
#include <QString>

class HeldFileLock
{
public:
    enum class Result
    {
        Held,   // the lock is this object's until `release` or its end
        Busy,   // someone holds it
        Failed, // no such file can be opened: see `errorString`
    };

    HeldFileLock() = default;
    ~HeldFileLock();
    HeldFileLock(const HeldFileLock&) = delete;
    HeldFileLock& operator=(const HeldFileLock&) = delete;

    // Opens `path`, making it readable and writable by its owner only when it does not exist, and
    // tries the lock once, whatever the file holds. When held, the file at `path` is the locked one: a
    // file removed or replaced by its holder meanwhile is opened anew.
    Result openOrCreate(const QString& path);

    // A new file in two steps, so that its name appears only with `content` written and the lock held
    // where the system allows it. `prepare` makes the file without a name in `folder` and takes its
    // lock; false when it cannot. `publish` then names it `path`, in `folder` or a folder below it
    // made meanwhile; Failed when the name exists. Where files without a name do not exist, `publish`
    // makes the file, takes the lock and writes the content.
    bool prepare(const QString& folder, const QByteArray& content);
    Result publish(const QString& path);

    // Opens `path`, which must be a regular file and not a link, and tries its lock when the file
    // holds exactly `content`; Failed when it is anything else.
    Result openExisting(const QString& path, const QByteArray& content);

    // Replaces what the held file holds.
    bool rewrite(const QByteArray& content);

    // Lets the lock go and closes the file. With `removeFile` the file goes too, while it is still
    // held where the system allows it, so that nobody takes up a file that is on its way out.
    void release(bool removeFile = false);

    bool isHeld() const;
    QString errorString() const { return error; }

private:
#ifdef Q_OS_WIN
    void* handle = nullptr;
#else
    int fd = -1;
#endif
    QString heldPath;
    QByteArray pending; // the content of a file that `publish` makes
    QString error;
};
