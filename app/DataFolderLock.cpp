#include "DataFolderLock.h"

#include "AppLog.h"

#include <QDir>
#include <QFile>

DataFolderLock::DataFolderLock(const QString& folder)
    : folder(folder),
      path(folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("vindo.lock"))), lock(path)
{
    // Never stale by age: a run lasts as long as the surveyor works. A lock whose process is gone
    // (the program crashed or was killed) is recognised by its process id and taken over.
    lock.setStaleLockTime(0);
}

bool DataFolderLock::acquire()
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qCWarning(lcApp).noquote() << "Data folder lock: no data folder" << folder;
        return true;
    }
    if (lock.tryLock(0)) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return true;
    }
    if (lock.error() != QLockFile::LockFailedError) {
        qCWarning(lcApp).noquote() << "Data folder lock: cannot write" << path;
        return true;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    lock.getLockInfo(&pid, &host, &application);
    qCCritical(lcApp).noquote() << QStringLiteral(
                                       "The application is already running on the data folder %1 "
                                       "(process %2): this start ends without opening the database")
                                       .arg(QDir::toNativeSeparators(folder))
                                       .arg(pid);
    return false;
}
