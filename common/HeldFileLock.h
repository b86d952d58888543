#pragma once
// An exclusive lock on a file that the operating system holds for this process and lets go when the
// process ends, however it ends (flock where it exists, LockFileEx on Windows): a lock that nobody
// holds any more is free whatever the file says. The lock belongs to this object's own opening of
// the file, so a second object in the same process is refused like another process is. The file is
// never handed down to a program this process starts.
//
// The file is always an entry of an opened folder (OpenedEntry), opened without following a link and
// without blocking; what is locked, written and removed is what was opened, never a file reached
// through its name again.

#include "OpenedEntry.h"

#include <QByteArray>
#include <QString>

class HeldFileLock
{
public:
    enum class Result
    {
        Held,     // the lock is this object's until `release` or its end
        Busy,     // someone holds it
        Unserved, // the file system serves no locks (a network folder without its lock service)
        Failed,   // no such file can be opened: see `errorString`
    };

    HeldFileLock() = default;
    ~HeldFileLock();
    HeldFileLock(const HeldFileLock&) = delete;
    HeldFileLock& operator=(const HeldFileLock&) = delete;

    // Opens the file `name` of `folder`, making it readable and writable by its owner only when it does
    // not exist, and tries the lock once, whatever the file holds. A file that cannot be written serves
    // as well: the lock works on a file opened for reading. A link, a pipe or any other entry that is no
    // file, or an empty folder, under that name is replaced by a file of this program's (`replaced`
    // tells); a folder with something in it, or a file that cannot even be read, is Failed. When held,
    // the name is the locked file's: a file removed or replaced by its holder meanwhile is opened anew.
    Result openOrCreate(const OpenedEntry& folder, const QString& name);

    // A new file in two steps, so that its name appears only with `content` written and the lock held
    // where the system allows it. `prepare` makes the file without a name in `folder` and takes its
    // lock. `publish` then names it `name` in `folder`, which is `prepare`'s folder or one below it made
    // meanwhile; Failed when the name exists. Where files without a name do not exist, `publish` makes
    // the file, takes the lock and writes the content. Unserved, with nothing left behind, where the
    // file system serves no locks.
    Result prepare(const OpenedEntry& folder, const QByteArray& content);
    Result publish(const OpenedEntry& folder, const QString& name);

    // Opens the file `name` of `folder`, which must be a regular file and not a link, and tries its
    // lock when the file holds exactly `content`; Failed when it is anything else.
    Result openExisting(const OpenedEntry& folder, const QString& name, const QByteArray& content);

    // Replaces what the held file holds; false when it was opened for reading only.
    bool rewrite(const QByteArray& content);
    // Of the held file: makes it readable and writable by its owner only.
    bool limitToOwner() const;
    // Whether the held file belongs to the user the program runs as.
    bool isOwn() const;

    // Lets the lock go and closes the file. With `removeFile` the file goes too, while it is still
    // held where the system allows it and only while its name is still this file's, so that nobody
    // takes up a file that is on its way out.
    void release(bool removeFile = false);

    bool isHeld() const;
    QString errorString() const { return error; }
    // What the file held when it was found Busy (its first bytes).
    QByteArray holderText() const { return holder; }
    // What `openOrCreate` found under the name and replaced, for the log; empty when nothing.
    QString replaced() const { return replacement; }

private:
    Result lockOpened(OpenedEntry& opened, const OpenedEntry& folder, const QString& name);

#ifdef Q_OS_WIN
    void* handle = nullptr; // the handle that holds the lock
#endif
    OpenedEntry file;   // the held file
    OpenedEntry folder; // the folder it is named in
    QString heldName;
    QByteArray pending; // the content of a file that `publish` makes
    QString error;
    QByteArray holder;
    QString replacement;
};
