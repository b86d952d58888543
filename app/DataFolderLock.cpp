#include "DataFolderLock.h"

#include "AppLog.h"
#include "HeldFolderLock.h"
#include "OpenedEntry.h"

#include <QCoreApplication>
#include <QDir>

namespace {

const QString& lockName()
{
    static const QString name = QStringLiteral("vindo.lock");
    return name;
}

// The name the lock file is written under before it takes its own.
const QString& newLockName()
{
    static const QString name = QStringLiteral("vindo.lock.new");
    return name;
}

} // namespace

DataFolderLock::DataFolderLock(const QString& folder)
    : folder(folder), place(new OpenedEntry), lock(new HeldFolderLock), told(new OpenedEntry)
{
}

DataFolderLock::~DataFolderLock()
{
    // Only while the name is still the file this run wrote, and before the folder is let go.
    if (told->isOpen())
        place->removeEntryAt(lockName(), *told);
    lock->release();
}

bool DataFolderLock::acquire()
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qCWarning(lcApp).noquote() << "Data folder lock: no data folder" << folder;
        return true;
    }
    *place = OpenedEntry::folder(folder);
    const HeldFolderLock::Result result =
        place->isOpen() ? lock->take(*place) : HeldFolderLock::Result::Failed;
    switch (result) {
    case HeldFolderLock::Result::Held:
        tellProcessId();
        return true;
    case HeldFolderLock::Result::Unserved:
        qCWarning(lcApp).noquote() << "Data folder lock: the file system serves no locks, nothing stops a "
                                      "second start on"
                                   << folder;
        return true;
    case HeldFolderLock::Result::Failed:
        // The folder is there, and the database may well open in it: without the lock nothing would
        // stop a second start on it.
        qCCritical(lcApp).noquote()
            << QStringLiteral("The data folder %1 cannot be locked (%2): this start ends without opening the "
                              "database")
                   .arg(QDir::toNativeSeparators(folder),
                        place->isOpen() ? lock->errorString() : place->errorString());
        return false;
    case HeldFolderLock::Result::Busy:
        break;
    }
    // The holder's process id, when its lock file tells it: only a regular file is read, never through a
    // link.
    const qint64 pid = place->openAt(lockName(), OpenedEntry::Kind::File)
                           .peek(32)
                           .split('\n')
                           .value(0)
                           .trimmed()
                           .toLongLong();
    const QString holder = pid > 0 ? QStringLiteral(" (process %1)").arg(pid) : QString();
    qCCritical(lcApp).noquote() << QStringLiteral(
                                       "The application is already running on the data folder %1%2: "
                                       "this start ends without opening the database")
                                       .arg(QDir::toNativeSeparators(folder), holder);
    return false;
}

void DataFolderLock::tellProcessId()
{
    // A new file of this program's, written whole and then put under the name in one step: whatever was
    // there (a link, another link to someone's file, a pipe) loses the name and is never written
    // through; a folder keeps it, and the id then goes untold.
    place->removeAt(newLockName());
    OpenedEntry made = place->openAt(newLockName(), OpenedEntry::Kind::File, OpenedEntry::Access::ReadWrite,
                                     OpenedEntry::Create::New);
    if (made.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n') &&
        place->moveAt(newLockName(), *place, lockName())) {
        *told = std::move(made);
        return;
    }
    const QString why = made.isOpen() ? qt_error_string(errno) : made.errorString();
    if (made.isOpen())
        place->removeEntryAt(newLockName(), made);
    qCWarning(lcApp).noquote() << "Data folder lock: the process id cannot be written to"
                               << QDir(folder).filePath(lockName()) << why;
}
