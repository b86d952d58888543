#pragma once
// The one way the program opens a file or folder in a folder that others may also write (the data
// folder, export folders, the photo folders, project folders): once, without following a link at the
// end of the name and without blocking, checked for the kind expected, and from then on worked on
// through what was opened, never through the name again. A link, a pipe, a device or a folder put
// under the name is refused, never entered, read, written or removed through.
//
// A folder that is open reaches its entries by names relative to it: whatever happens to its own name
// meanwhile (moved away, replaced by a link), what is read, written, moved or removed is inside the
// folder that was opened.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

class QFile;

class OpenedEntry
{
public:
    enum class Kind
    {
        File, // a regular file
        Folder,
    };
    enum class Access
    {
        Read,
        ReadWrite,
    };
    enum class Create
    {
        No,  // the entry must exist
        New, // a new file is made, readable and writable by its owner only; an entry of that name fails
        NewAsSaved, // as New, with the permissions any file the user saves gets (the user's umask)
    };
    // Why an opening failed.
    enum class Failure
    {
        None,
        Missing,   // nothing of that name
        Link,      // a link, not followed
        WrongKind, // something else than expected: a folder, a pipe, a device...
        Denied,    // not allowed to open it so
        Other,
    };

    // What the moves of one series into a folder share, as one commit makes them (moveNewAt): the ways
    // of moving that the folder refused, each tried once in the series and not again, and the lock of the
    // folder taken where the file system can neither rename without replacing nor make links (FAT,
    // exFAT): waited for once, at the first move that needs it, and held until this object goes. Where
    // another holds it longer than the wait, or no lock is served, that move and every later one go on
    // without it, and wait no more.
    class MoveLock
    {
    public:
        MoveLock() = default;
        ~MoveLock();
        MoveLock(const MoveLock&) = delete;
        MoveLock& operator=(const MoveLock&) = delete;

        // Whether the moves went on without the lock, as another held it longer than the wait.
        bool wentWithout() const { return busy; }

    private:
        friend class OpenedEntry;
        int fd = -1;
        bool tried = false;
        bool busy = false;
        bool noRenameWithoutReplacing = false;
        bool noLinks = false;
    };

    // How a file that let go of its handle (letGo) is known again.
    enum class KnownBy
    {
        Number,      // by its device and number: the file system keeps a file's number for its life
        SizeAndTime, // by its device, size and time of change: the number may be new each time the system
                     // reads the file in again (the kernel's FAT and exFAT)
        Size, // by its device and size: the number may be new, and the time may be set by another (a FUSE
              // daemon, a share's server) or by nobody known
    };
    // How a file is known again on a file system of the kind `fileSystemKind` (the system's statfs
    // f_type): by its number only on the kinds known to keep it for the file's life.
    static KnownBy knownOn(quint64 fileSystemKind);

    // What `folder` needs of a folder.
    enum class Reading
    {
        Needed,   // its entries listed, it locked or flushed: one that cannot be read fails
        Optional, // its entries made, moved and removed: one that may be entered and written but not read
                  // (a drop folder) is opened to reach its entries alone (isReadable)
    };

    OpenedEntry() = default;
    ~OpenedEntry();
    OpenedEntry(OpenedEntry&& other) noexcept;
    OpenedEntry& operator=(OpenedEntry&& other) noexcept;
    OpenedEntry(const OpenedEntry&) = delete;
    OpenedEntry& operator=(const OpenedEntry&) = delete;

    // A folder that the user or the system named (an export destination, the data folder, the pictures
    // folder): links on the way to it are followed, as the user chose them. `reading` tells whether one
    // that cannot be read serves.
    static OpenedEntry folder(const QString& path, Reading reading = Reading::Needed);
    // A file to read, named by a path whose last name is not followed when it is a link, opened as
    // `openAt` does and handed to `file` (reads block again from there on). False, with why, when it is
    // not a regular file that can be read.
    static bool openForReading(const QString& path, QFile& file, QString* why = nullptr);

    // The entry `name` of this folder: a link under the name is refused, never followed, and nothing is
    // waited on while it is opened; what was opened must be of `kind`.
    OpenedEntry openAt(const QString& name, Kind kind, Access access = Access::Read,
                       Create create = Create::No) const;

    bool isOpen() const;
    // Of a folder open: whether it can be read, listed, locked and flushed. One opened with
    // Reading::Optional that cannot be read (a drop folder) reaches its entries alone: it lists none,
    // takes no lock and cannot be flushed, and errorString says why it cannot be read.
    bool isReadable() const;
    Failure failure() const { return failed; }
    QString errorString() const { return error; }
    // The name it was opened by, for messages.
    QString name() const { return path; }

    // Whether anyone but this user may write it (make, rename or remove entries, of a folder): it belongs
    // to another user, or its group or everybody may write it.
    bool othersMayWrite() const;

    // Of a file: its first bytes, at most `size`.
    QByteArray peek(int size) const;
    // Of a file opened for writing: `bytes` from its start, the file ending with them. When they could
    // not all be written, errorString says why; of an entry that never opened, why it did not.
    bool write(const QByteArray& bytes);
    // Of a file: gives `file` a handle of its own on this very file, opened with `mode` (which this
    // entry's access must allow), for blocking reads and writes; this entry stays open. False when it
    // cannot.
    bool shareWith(QFile& file, QIODevice::OpenMode mode) const;
    // A path that reaches this very entry through the process's table of open files rather than by its
    // name, for libraries that only take a path; the name it was opened by where the system has no such
    // paths (see reachesThroughHandles), or when it is not open.
    QString reach() const;

#ifndef Q_OS_WIN
    // The handle, for the system's own calls (locks, owners and modes).
    int handle() const
    {
        return fd;
    }
#endif

    // Of a folder: the names of its entries, without "." and "..".
    QStringList entries() const;
    // Of a folder: whether `name` in it is a file, a folder, a link... as `openAt` would judge it, without
    // opening it. Failure::None when it is of `kind`.
    Failure kindAt(const QString& name, Kind kind) const;
    // Of a folder: whether `name` in it is still `entry` (never through a link), also once `entry` let go
    // of its handle (letGo).
    bool namesEntry(const QString& name, const OpenedEntry& entry) const;
    // Of a folder: makes the folder `name` in it, for its owner only.
    bool makeFolderAt(const QString& name) const;
    // Of a folder: removes `name` in it when it is a file, a link (itself, never what it points at), a
    // pipe or an empty folder; a folder with something in it stays. Nothing is ever removed below it.
    bool removeAt(const QString& name) const;
    // Of a folder: removes everything in it but the entry `kept`: files, links (themselves), pipes, and
    // folders with all they hold, each entered as `openAt` does, down to `depth` levels below this folder.
    // The walk holds one open folder and one name a level, whatever the depth. False when something else
    // than `kept` stayed; `tooDeep` then tells whether a folder more than `depth` levels down was left.
    bool emptyBut(const QString& kept, int depth, bool* tooDeep = nullptr) const;
    // Of a folder: removes `name` only while it is still `entry`; a folder must be empty.
    bool removeEntryAt(const QString& name, const OpenedEntry& entry) const;
    // Of a folder: gives `name` the name `newName` in `target`, replacing a file, a link or anything else
    // that is no folder under that name there.
    bool moveAt(const QString& name, const OpenedEntry& target, const QString& newName) const;
    // Of a folder: gives `name` the name `newName` in `target` only while nothing has that name there:
    // never replaces anything, and fails with errno EEXIST when something has it. Where the file system
    // cannot rename without replacing, the file gets the new name as a link of its own and loses the old
    // one; where it has no links either (FAT, exFAT), the new name is looked up and the rename made under
    // an exclusive lock of `target` that every such move of the program takes, so two of them never meet.
    // The moves of one series share `lock` (see MoveLock), which must stand for `target`: a way of moving
    // that the folder refused is not tried again in the series. Without one, the move tries each way and
    // waits for the lock on its own.
    bool moveNewAt(const QString& name, const OpenedEntry& target, const QString& newName,
                   MoveLock* lock = nullptr) const;
    // Flushes what was written to this file or folder, through this entry or any other handle, to the
    // medium: of a file, its data and what reading it back needs (fdatasync), waiting for its own writes
    // alone, never for what others left unwritten on the same file system; of a folder, its entries
    // (fsync). Of a file, a handle of its own on it is then closed and the answer checked: a file system
    // may tell of a failed write only when a handle is closed (NFS writes back then, a FUSE file system
    // answers every closing), and the entry stays open for what follows. False, with the system's reason
    // in errorString and errno, when either fails. A folder on a file system that offers no flush of
    // folders (EINVAL, ENOTSUP) answers true: its files' own flushes are all it makes durable; so does one
    // on a file system mounted read-only, which holds nothing unwritten. A folder that cannot be read
    // (isReadable) cannot be flushed either: false, with EBADF.
    bool sync();
    // Of a file nothing more is written to, on a file system of the kind `fileSystemKind` (as
    // fileSystemKind tells of its folder, asked once for many files: through a network file system each
    // ask is a round trip): lets its handle go, keeping what tells it from every other entry (its device,
    // its number there, its size and its time of change), so that namesEntry still knows it, as that kind
    // allows (knownOn): a file system may give a file a new number each time it reads it in again once
    // nothing holds it (the kernel's FAT and exFAT, a FUSE daemon numbering entries as it looks them up, an
    // SMB share without the server's numbers). The entry is no longer open. Let go again after a takeBack,
    // it keeps how it was first known.
    void letGo(quint64 fileSystemKind);
    // The kind of the file system it is on (the system's statfs f_type); 0 when it cannot be told, which
    // knownOn takes for a kind not known.
    quint64 fileSystemKind() const;
    // Of a file that let go of its handle: holds it again, opened by `name` in `folder` for reading and
    // writing as `openAt` does, when that is still the file it let go of (as namesEntry tells it). False,
    // with why in errorString, otherwise; the entry then stays let go.
    bool takeBack(const OpenedEntry& folder, const QString& name);
    // Of a file opened for writing: starts writing what was written to it out to the medium, without
    // waiting for it, so that a later sync waits for less. False, with the system's reason, when the
    // system tells already that it cannot be written; true where it offers no such start.
    bool startFlush();
    // Whether `reach` reaches entries through what was opened: false where the system has no such paths
    // (no /proc), and a name is then as safe as the folders on its way.
    static bool reachesThroughHandles();
    // Whether `name` is the name of one entry of a folder: not empty, not "." nor "..", no separator.
    static bool isPlainName(const QString& name);
    // A name for a new entry that nobody can foresee: `prefix` and six random letters or digits.
    static QString randomName(const QString& prefix);

private:
#ifdef Q_OS_WIN
    bool opened = false;
#else
    int fd = -1;
#endif
    QString path;
    Failure failed = Failure::None;
    QString error;
    // Of a folder opened with Reading::Optional: whether it could be read.
    bool readable = true;
    // What tells it from other entries once it let go of its handle.
    bool kept = false;
    quint64 keptDevice = 0;
    quint64 keptNumber = 0;
    qint64 keptSize = 0;
    qint64 keptTime = 0; // its time of change, in nanoseconds
    KnownBy keptBy = KnownBy::Number;

    static OpenedEntry openFrom(const OpenedEntry* base, const QString& name, Kind kind, Access access,
                                Create create);
    // Whether a regular file of that device, number, size and time of change (in nanoseconds) is the file
    // this entry let go of.
    bool isKept(quint64 device, quint64 number, qint64 size, qint64 time) const;
    // Of a file: hands its handle to `file` for blocking reads; this entry is then empty.
    bool handTo(QFile& file);
};
