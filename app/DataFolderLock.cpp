#include "DataFolderLock.h"

#include "AppLog.h"
#include "HeldFileLock.h"
#include "OpenedEntry.h"

#include <QCoreApplication>
#include <QDir>

namespace {

const QString& lockName()
{
    static const QString name = QStringLiteral("vindo.lock");
    return name;
}

} // namespace

DataFolderLock::DataFolderLock(const QString& folder) : folder(folder), lock(new HeldFileLock) {}

DataFolderLock::~DataFolderLock()
{
    // A lock file of another user's, that this run could only read, stays theirs.
    lock->release(lock->isOwn());
}

bool DataFolderLock::acquire()
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qCWarning(lcApp).noquote() << "Data folder lock: no data folder" << folder;
        return true;
    }
    const OpenedEntry place = OpenedEntry::folder(folder);
    const QString path = QDir(folder).filePath(lockName());
    const HeldFileLock::Result result =
        place.isOpen() ? lock->openOrCreate(place, lockName()) : HeldFileLock::Result::Failed;
    if (!lock->replaced().isEmpty())
        qCWarning(lcApp).noquote() << "Data folder lock:" << lock->replaced() << "under the name" << path
                                   << "was replaced by the lock file";
    switch (result) {
    case HeldFileLock::Result::Held:
        // The process id only tells a second start who holds the folder; a lock file that may only be
        // read serves without it.
        lock->limitToOwner();
        lock->rewrite(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
        return true;
    case HeldFileLock::Result::Unserved:
        qCWarning(lcApp).noquote() << "Data folder lock: the file system serves no locks, nothing stops a "
                                      "second start on"
                                   << folder;
        return true;
    case HeldFileLock::Result::Failed:
        // No lock file there and none can be made: the folder cannot be written.
        if (!place.isOpen() ||
            place.kindAt(lockName(), OpenedEntry::Kind::File) == OpenedEntry::Failure::Missing) {
            qCWarning(lcApp).noquote() << "Data folder lock: cannot write" << path;
            return true;
        }
        qCCritical(lcApp).noquote() << QStringLiteral("The lock file %1 cannot be used (%2): remove it if no "
                                                      "other start of the application runs, then start again")
                                           .arg(QDir::toNativeSeparators(path), lock->errorString());
        return false;
    case HeldFileLock::Result::Busy:
        break;
    }
    const qint64 pid = lock->holderText().split('\n').value(0).trimmed().toLongLong();
    qCCritical(lcApp).noquote() << QStringLiteral(
                                       "The application is already running on the data folder %1 "
                                       "(process %2): this start ends without opening the database")
                                       .arg(QDir::toNativeSeparators(folder))
                                       .arg(pid);
    return false;
}
