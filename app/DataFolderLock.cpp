#include "DataFolderLock.h"

#include "AppLog.h"
#include "HeldFileLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

DataFolderLock::DataFolderLock(const QString& folder)
    : folder(folder),
      path(folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("vindo.lock"))),
      lock(new HeldFileLock)
{
}

DataFolderLock::~DataFolderLock()
{
    lock->release(true);
}

bool DataFolderLock::acquire()
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qCWarning(lcApp).noquote() << "Data folder lock: no data folder" << folder;
        return true;
    }
    const HeldFileLock::Result result = lock->openOrCreate(path);
    if (result == HeldFileLock::Result::Held) {
        // The process id only tells a second start who holds the folder.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        lock->rewrite(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
        return true;
    }
    if (result == HeldFileLock::Result::Failed) {
        qCWarning(lcApp).noquote() << "Data folder lock: cannot write" << path;
        return true;
    }
    qint64 pid = 0;
    QFile holder(path);
    if (holder.open(QIODevice::ReadOnly))
        pid = holder.readLine(32).trimmed().toLongLong();
    qCCritical(lcApp).noquote() << QStringLiteral(
                                       "The application is already running on the data folder %1 "
                                       "(process %2): this start ends without opening the database")
                                       .arg(QDir::toNativeSeparators(folder))
                                       .arg(pid);
    return false;
}
