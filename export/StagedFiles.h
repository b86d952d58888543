#pragma once

#include <QIODevice>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

class HeldFolderLock;
class OpenedEntry;
class QFile;

// The files of one export, written first into a hidden folder of their own beside their final
// place and moved to their final names only when all of them are complete. A process killed before
// the moves leaves nothing under a final name, only the hidden folder, which the next export into the
// same folder removes; one killed while the files are being moved leaves those already moved under
// their final names, each of them whole and on the medium (a shapefile layer may then lack its ".shp",
// which is moved last), and the rest in the hidden folder, which the next export removes, leaving the
// files already moved as they are. A failed or abandoned export removes its files when this object
// goes.
//
// One set may also gather many files over a long time, as the photo download job gathers its copies
// of photos (copyFile): each file is sent on its way to the medium and its handles let go as soon as it
// is complete, so a set holds a few descriptors whatever the number of its files; the commit knows each
// file again by what tells it from every other (OpenedEntry::letGo) and waits for it to reach the medium
// before it takes its name. Each file's flush waits for that file's writes alone, whose writing began
// when it was complete, never for what others wrote on the same file system, and tells whether they
// failed.
//
// This object holds the hidden folder's lock as long as the folder is its own, and the folder holds a
// marker file; the system lets the lock go when the process ends, however it ends. The clean-up removes
// a folder only when it carries the marker, or is empty (what an export killed while it made or removed
// its folder leaves), nobody holds its lock and it is judged the program's own (OwnFolder): never a
// folder of the user's with something in it, nor one of an export still running, in this process or
// another. Where the file system serves no locks the folder carries no marker, and no clean-up ever
// takes it for a leftover.
//
// The hidden folder is used only once what was opened under the name just made is found empty and
// judged the program's own. A folder renamed over the new one in between that shows another owner or
// other permissions is left alone, and another name is tried. Where the mount decides modes and owners
// (FAT, exFAT, NTFS through FUSE) or a share shows one account as the owner of everything, nothing can
// tell such a folder from the one made, and ntfs-3g lets anyone writing there plant a link in it. So
// every file of an export is made new by this object itself, in the folder it opened, never through a
// link nor over anything found under the name, and the writers write through that file's own handle,
// or through a path that reaches that very file (the process's table of open files), never by its name:
// a link planted in the folder is never followed, and only the files made here are moved into place.
// A folder in which no file can be made is removed, and the export fails with a log line that says
// why; so does one that no lock can be taken on. From then on the hidden folder is worked on through
// what was opened, never through its name again: should the name come to point elsewhere (the folder
// moved away, a link put in its place), the files are still written, moved and removed inside the
// folder this object made, and nothing outside it is touched. Where the system offers no path through
// an opened file (no /proc), a library that takes only a path gets the file's name, and only in a
// folder that nobody else may write.
//
// The files get the permissions any file the user saves gets: the user's default ones.
//
// An export is on the medium when it answers success: every file reaches it (fsync) before it takes its
// name, with every handle a writer was given closed and its answer checked, and the folder that receives
// them after the moves (but a drop folder's, which cannot be opened for it). A write, a flush or a close
// that fails, whenever the file system tells it, fails the commit with the system's reason, and nothing
// is moved; in a set of photos only that photo is left out. A file never replaces anything under its
// final name: the files of an export whose names are taken (another export of the same kind in the same
// second) all take the number after their base name that leaves every one of them free, or, for a set
// of files each complete on its own (photos), a file whose name is taken is left out and the folder
// keeps what it has.
class StagedFiles
{
public:
    // What a commit does with a file whose final name is taken.
    enum class Taken
    {
        Numbered,   // every file of the set takes a number after the base name (one export's files)
        LeftAsFound // the file is not moved, the folder keeps what has the name, the others are moved
    };

    // `folder` receives the files; `baseName` begins the name of each of them, and takes a number when
    // their names are taken (see commit). Without one, a name taken fails a commit of numbered files.
    explicit StagedFiles(const QString& folder, const QString& baseName = QString());
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Makes the hidden folder; false, with a log line, when it cannot be made or the folder that
    // receives the files cannot be written safely. The folder that receives the files may be one that can
    // be entered and written but not read (a drop folder).
    bool open();
    // The file that is to be called `fileName` in the folder: made new in the hidden folder the first
    // time it is asked for, then `file` gets a handle of its own on it, opened with `mode`.
    // Asked for again, `file` gets a handle on the same file, unchanged. False, with a warning, when
    // `fileName` is not the name of one file (empty, "." or "..", with a separator, or the marker's), it
    // cannot be made (something else has the name), or it is a copy complete already (copyFile).
    bool file(const QString& fileName, QFile& file, QIODevice::OpenMode mode = QIODevice::ReadWrite);
    // The same file for a library that takes only a path: a path that reaches the file made, not its
    // name. Empty, with a warning, where `file` fails.
    QString path(const QString& fileName);
    // Whether `fileName` was made by `file` or `path`.
    bool holds(const QString& fileName) const { return files.count(fileName) != 0; }
    // The files of the layer `stem`, whose names begin with `stem` followed by a point, are complete:
    // `commit` fails when none was made.
    void keep(const QString& stem);
    // Removes the files whose names begin with `prefix` followed by a point: a layer that failed.
    // They are no longer moved.
    void discard(const QString& prefix);

    // Flushes every file made in the hidden folder to the medium, moves each to its final name, never
    // over anything (with `taken` Numbered, the base name gets a number when a name is taken, see
    // ExportNames::numbered; with LeftAsFound, a file whose name is taken is not moved), flushes the
    // folder that receives them once and removes the hidden folder. A shapefile's ".shp", by which
    // readers find the layer, comes after the files that belong with it. False, with nothing moved, when
    // the hidden folder is no longer where it was made, a file made in it is gone or no longer the file
    // made under its name (cut short, replaced), a handle a writer was given failed at its close, or a
    // file could not be flushed; with LeftAsFound, such a file alone is left out, with a warning, the
    // others are moved, and the commit answers false. False too when a file could not be moved or a name
    // found for it, or the folder could not be flushed. The files not moved are removed; `leftOut`, when
    // given, gets the names of those left out for a failure (not those whose names were taken). Where
    // the moves must take the folder's lock (FAT, exFAT) and another holds it, the commit waits for it
    // once and then moves without it, with a warning; a way of moving the folder refuses is tried once
    // a commit. A folder that can be entered and written but not opened (a drop folder) cannot be
    // flushed: that is logged, and the files' own flushes stand. When no file was made, the hidden
    // folder goes and the folder is flushed all the same, as it may hold what an earlier commit placed.
    bool commit(Taken taken = Taken::Numbered, QStringList* leftOut = nullptr);

    // Writes `size` bytes at `data` to `file`, a file of an export: after a short write the rest is tried
    // again, so that a full disk fails with the system's own reason in the file's error string.
    static bool writeAll(QFile& file, const char* data, qint64 size);

    // Flushes `folder`, as a commit flushes the folder that receives its files, so that the names an
    // earlier commit gave there reach the medium; false, with a warning, when that fails. A folder that
    // can be entered and written but not opened (a drop folder) is not flushed, with a warning.
    static bool flushFolder(const QString& folder);

    // Copies `source`, a regular file (never read through a link, nor waited on as a pipe), into the
    // hidden folder as the file that is to be called `name`, whole and on its way to the medium, its
    // handles let go, or not at all: false, with a warning that gives the system's reason, when it could
    // not be read or written (the part written is removed, the other files stay), or when the set holds
    // `name` already. The commit waits for it to reach the medium, then gives it its name.
    bool copyFile(const QString& source, const QString& name);

    // Removes what an export killed half way left in `folder`: the hidden folders that no running export
    // holds, that are judged the program's own and that the program made: they carry the marker, or hold
    // nothing but what the program makes in one before it marks it (the folder judgement's file) and links,
    // which the program never makes and whoever may write there can plant. Everything in one goes, a link
    // as a link; what lies deeper than an export ever writes is left, with a warning.
    static void removeLeftovers(const QString& folder);

    // The hidden folder's name without its random end: no other name of an export begins so.
    static QString prefix() { return QStringLiteral(".vindo-partial-"); }

private:
    enum class Outcome
    {
        Made,  // the hidden folder is this object's
        Again, // not under this name: another is tried
        Failed // it would fail under any name
    };
    // Makes, judges, locks and marks a hidden folder under a new name.
    Outcome makeWorkFolder();
    // Lets the hidden folder go and removes it.
    void close();
    // A file made in the hidden folder, and the handles on it given to writers. Once it is complete on
    // the medium (copyFile) its own handle goes too (OpenedEntry::letGo): `entry` is no longer open.
    struct Made
    {
        std::unique_ptr<OpenedEntry> entry;
        std::vector<QPointer<QFile>> handles;
    };
    // The file `fileName` made in the hidden folder, made now when it is not yet; null, with a warning,
    // when it cannot be, or it is complete already.
    Made* made(const QString& fileName);
    // Brings the file `made` to the medium, its writers' handles closed first; false, with a warning
    // under `operation`, when one fails.
    static bool flush(Made& made, const char* operation);
    // Brings every file made to the medium, each with its own flush, which waits for its writes alone, the
    // copies complete already a few side by side; false, with a warning, when one fails. With `taken`
    // LeftAsFound each file stands on its own: one that fails is dropped, its name added to `failed`, and
    // the others are still brought.
    bool settle(Taken taken, QStringList& failed);
    // Removes the file `fileName` from the set, and from the hidden folder while the name is still the
    // file made; its writers' handles must be closed.
    void drop(const QString& fileName);
    // Moves the files `names` to their final names, numbered when those are taken; false, with a
    // warning and the names not moved added to `failed`, when they could not all be moved.
    bool moveIntoPlace(const QStringList& names, QStringList& failed);
    // Moves each of the files `names` to its final name, leaving out those whose names are taken; false,
    // with a warning and its name added to `failed`, when one could not be moved for another reason.
    bool placeEach(const QStringList& names, QStringList& failed);

    QString folder;
    QString baseName;
    std::unique_ptr<OpenedEntry> place;   // the folder that receives the files
    std::unique_ptr<OpenedEntry> staging; // the hidden folder, as made
    QString stagingName;
    quint64 stagingKind = 0; // the kind of its file system (OpenedEntry::fileSystemKind)
    std::unique_ptr<HeldFolderLock> lock;
    std::map<QString, Made> files; // made in the hidden folder, by name
    QStringList lost;              // layers kept without a file
};
