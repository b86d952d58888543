#pragma once
// One running program per data folder: a folder of the program's own inside the data folder is locked
// for the whole run, so that a second start on the same folder ends before it opens the database or
// touches any file there. The folder is used only when it is judged the program's own (OwnFolder):
// where modes are kept it is this user's and narrowed to its user, so nobody else can open it and take
// its lock to stop a start; where the mount decides modes (a stick, a Windows disk) nothing can be made
// private, and it serves as it shows. The system holds the lock for the running process and lets it go
// when the process ends, however it ends; no file removed or renamed in the data folder can take it
// away. Where the file system locks only files opened for writing (NFS), a file in that folder, opened
// so, is locked instead. The lock file "vindo.lock" beside the database only tells a second start which
// process holds the folder.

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
    // can be entered but not locked (it may be written but not read, or its lock folder is not the
    // program's own): two runs on one database never happen. A folder that cannot be made, entered or
    // written, or whose file system serves no locks, is let through with a warning: no database can be opened
    // or changed there either, or no lock can tell.
    bool acquire();

private:
    // Writes this process's id under the lock file's name; a warning when it cannot.
    void tellProcessId();

    QString folder;
    std::unique_ptr<OpenedEntry> place;  // the data folder, as opened
    std::unique_ptr<OpenedEntry> locked; // the lock folder in it, as opened and locked
    std::unique_ptr<HeldFolderLock> lock;
    std::unique_ptr<OpenedEntry> told; // the lock file this run wrote
};
