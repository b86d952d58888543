#pragma once
// One running program per data folder: a lock file beside the database, held for the whole run, so
// that a second start on the same folder ends before it opens the database or touches any file
// there. The system holds the lock for the running process and lets it go when the process ends,
// however it ends: a start that finds it free takes it, whatever the file holds.

#include <QString>
#include <memory>

class HeldFileLock;

class DataFolderLock
{
public:
    // folder: the per-user application data folder that holds the database.
    explicit DataFolderLock(const QString& folder);
    // A run that ends well leaves no lock file of its own behind.
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // False, with a critical log line, when another live process holds the folder, or when what is
    // under the lock's name cannot serve as a lock and cannot be replaced: two runs on one database
    // never happen. A folder that cannot be made or written, or whose file system serves no locks, is
    // let through with a warning: the database cannot be opened there either, or no lock can tell.
    bool acquire();

private:
    QString folder;
    std::unique_ptr<HeldFileLock> lock;
};
