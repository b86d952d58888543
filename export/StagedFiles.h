#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class HeldFolderLock;
class OpenedEntry;

// The files of one export, written first into a hidden folder of their own beside their final
// place and moved to their final names only when all of them are complete. A process killed half
// way leaves nothing under a final name, only the hidden folder, which the next export into the
// same folder removes; a failed or abandoned export removes its files when this object goes.
//
// This object holds the hidden folder's lock as long as the folder is its own, and the folder holds a
// marker file; the system lets the lock go when the process ends, however it ends. The clean-up removes
// a folder only when it carries the marker, or is empty (what an export killed while it made or removed
// its folder leaves), nobody holds its lock and it shows what a folder of this user's shows on its file
// system (see below): never a folder of the user's with something in it, nor one of an export still
// running, in this process or another. Where the file system serves no locks the folder carries no
// marker, and no clean-up ever takes it for a leftover.
//
// The hidden folder is used only once what was opened under the name just made is found empty and
// showing what a folder this user makes there shows. Where modes and owners are kept, that is this
// user's and private. Where the mount decides them (FAT, exFAT, NTFS through FUSE show 0755 or 0777 and
// the mount's owner) or a share shows one account as the owner of everything, it is learnt from a file
// made new in the folder, which the system hands back as it made it, so nobody can swap it: the folder
// must show the file's owner and, where the file keeps a mode it is given, no permission for its group
// or others. A folder renamed over the new one in between shows another owner or other modes: it is
// left alone and another name is tried. On a share that keeps modes but shows one owner for all, a
// folder of anyone else writing as that account would show the same: there the hidden folder serves
// only when nobody but the owner may write the folder that receives the files, and otherwise the
// export fails with a log line that says why, the folder just made removed. A failure that would come
// again under any other name (no folder can be made, nor a file in it, no lock can be taken) ends the
// tries at once, with a log line that says what was found. From then on the hidden folder is worked on
// through what was opened, never through its name again: should the name come to point elsewhere (the
// folder moved away, a link put in its place), the files are still written, moved and removed inside
// the folder this object made, and nothing outside it is touched. Where the system offers no path
// through an opened folder (no /proc), the writers are given names, and only in a folder that nobody
// else may write.
//
// The files keep the permissions they were created with: the user's default ones, like any file
// the user saves.
class StagedFiles
{
public:
    // `folder` receives the files.
    explicit StagedFiles(const QString& folder);
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Makes the hidden folder; false, with a log line, when it cannot be made or the folder that
    // receives the files cannot be written safely.
    bool open();
    // Where to write the file that is to be called `fileName` in the folder: a path that reaches it
    // through the hidden folder this object made. The writer is to create it: `commit` fails without
    // it. Empty, with a warning, when `fileName` is not the name of one file (empty, "." or "..", with a
    // separator, or the marker's).
    QString path(const QString& fileName);
    // Where to write the files of a layer, each called `stem` followed by a point and an extension.
    // None of them is expected until `keep` names the layer complete. Empty, with a warning, for a
    // `stem` that `path` refuses.
    QString layerPath(const QString& stem);
    // The files of the layer `stem` written so far are complete: `commit` fails without any of them, and
    // when there is none, or one is not a regular file.
    void keep(const QString& stem);
    // Removes the files whose names begin with `prefix` followed by a point: a layer that failed.
    // They are no longer expected.
    void discard(const QString& prefix);

    // Moves every file written into the hidden folder to its final name, replacing a file of that
    // name, and removes the hidden folder. A shapefile's ".shp", by which readers find the layer,
    // comes after the files that belong with it. False, with nothing moved, when the hidden folder is
    // no longer where it was made or a file expected in it is gone or no regular file; false when a
    // file could not be moved. The files not moved are removed.
    bool commit();

    // Copies `source`, a regular file (never read through a link, nor waited on as a pipe), into
    // `folder` as `name`, whole or not at all; false when it could not be read or written.
    static bool copyFile(const QString& source, const QString& folder, const QString& name);

    // Removes what an export killed half way left in `folder`: the hidden folders that carry the marker,
    // or are empty, that no running export holds and that show what this user's folders show there. What lies
    // deeper in one than an export ever writes is left, with a warning.
    static void removeLeftovers(const QString& folder);

    // The hidden folder's name without its random end: no other name of an export begins so.
    static QString prefix();

private:
    // Lets the hidden folder go and removes it.
    void close();
    // A path to the entry `name` of the hidden folder; empty, with a warning, when `name` is not the name
    // of one file there.
    QString reachInWork(const QString& name) const;

    QString folder;
    std::unique_ptr<OpenedEntry> place;   // the folder that receives the files
    std::unique_ptr<OpenedEntry> staging; // the hidden folder, as made
    QString stagingName;
    std::unique_ptr<HeldFolderLock> lock;
    QStringList expected;
    QStringList lost; // layers kept without a file
};
