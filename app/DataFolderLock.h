#pragma once
// One running program per data folder: the data folder itself is locked for the whole run, so that a
// second start on the same folder ends before it opens the database or touches any file there. The
// system holds the lock for the running process and lets it go when the process ends, however it ends;
// no file removed or renamed in the folder can take it away. The lock file "vindo.lock" beside the
// database only tells a second start which process holds the folder.

#include <QString>
#include <memory>

class HeldFolderLock;
class OpenedEntry;

class DataFolderLock
{
public:
    // folder: the per-user application data folder that holds the database.
    explicit DataFolderLock(const QString& folder);
    // A run that ends well leaves no lock file of its own behind.
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // False, with a critical log line, when another live process holds the folder, or when the folder
    // is there but cannot be locked (it may be written but not read): two runs on one database never
    // happen. A folder that cannot be made, or whose file system serves no locks, is let through with a
    // warning: the database cannot be opened there either, or no lock can tell.
    bool acquire();

private:
    // Writes this process's id under the lock file's name; a warning when it cannot.
    void tellProcessId();

    QString folder;
    std::unique_ptr<OpenedEntry> place; // the data folder, as opened and locked
    std::unique_ptr<HeldFolderLock> lock;
    std::unique_ptr<OpenedEntry> told; // the lock file this run wrote
};
