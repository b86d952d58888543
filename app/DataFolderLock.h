#pragma once
// One running program per data folder: a lock file beside the database, held for the whole run, so
// that a second start on the same folder ends before it opens the database or touches any file
// there. A lock left by a process that died is taken over.

#include <QLockFile>
#include <QString>

class DataFolderLock
{
public:
    // folder: the per-user application data folder that holds the database.
    explicit DataFolderLock(const QString& folder);
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // False, with a log line naming the running process, when another live process holds the folder.
    // A folder that cannot be made or written is let through with a warning: the database cannot be
    // opened there either, and the screens say so.
    bool acquire();

private:
    QString folder;
    QString path;
    QLockFile lock;
};
