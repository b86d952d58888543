#include "DataFolderLock.h"

#include "AppLog.h"
#include "HeldFolderLock.h"
#include "OpenedEntry.h"
#include "OwnFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Kind = OpenedEntry::Kind;
using Result = HeldFolderLock::Result;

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

// The folder that is locked: the program's own, only its user may open it. It stays from run to run, as
// a second start may be opening it while the first one ends.
const QString& lockFolderName()
{
    static const QString name = QStringLiteral("vindo.lock.d");
    return name;
}

// In the lock folder, the file locked where only files opened for writing can be locked. It stays too:
// a start that opened it just before it went would lock a file that nobody else finds any more.
const QString& lockedFileName()
{
    static const QString name = QStringLiteral("lock");
    return name;
}

// Makes the data folder, its last level for its user only; one that is there keeps its mode.
bool makeDataFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
#ifdef Q_OS_WIN
    return QDir().mkpath(folder);
#else
    return QDir().mkpath(info.absolutePath()) &&
           (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) == 0 ||
            (errno == EEXIST && QFileInfo(folder).isDir()));
#endif
}

// Whether the folder can be entered: a file in it could be opened by its path.
bool canEnter(const QString& folder)
{
#ifdef Q_OS_WIN
    return QFileInfo(folder).isDir();
#else
    return ::access(QFile::encodeName(folder).constData(), X_OK) == 0;
#endif
}

// Removes `name` in `place` when it is anything but a folder (a link itself, never what it points at);
// a folder, maybe another start's made a moment ago, is never removed.
void removeNonFolder(const OpenedEntry& place, const QString& name)
{
#ifdef Q_OS_WIN
    QFile::remove(QDir(place.name()).filePath(name));
#else
    ::unlinkat(place.handle(), QFile::encodeName(name).constData(), 0);
#endif
}

// Opens the lock folder in the data folder `place`, made when missing, and takes its lock, or, where
// the file system locks no folder, the lock of the file in it; `why` tells a failure, and `readOnly`
// whether it failed as the data folder cannot be written.
Result lockIn(const OpenedEntry& place, OpenedEntry& locked, HeldFolderLock& lock, QString& why,
              bool& readOnly)
{
    // The program's own name in its own folder: whatever else is found under it gives way to a folder.
    const OpenedEntry::Failure found = place.kindAt(lockFolderName(), Kind::Folder);
    if (found == OpenedEntry::Failure::Link || found == OpenedEntry::Failure::WrongKind)
        removeNonFolder(place, lockFolderName());
    int notMade = 0;
    if (found != OpenedEntry::Failure::None && !place.makeFolderAt(lockFolderName())) {
#ifndef Q_OS_WIN
        notMade = errno;
#endif
    }
    locked = place.openAt(lockFolderName(), Kind::Folder);
#ifndef Q_OS_WIN
    readOnly = !locked.isOpen() && (notMade == EACCES || notMade == EPERM || notMade == EROFS);
#endif
    if (!locked.isOpen()) {
        // Missing, when it could not be made: why it could not tells more.
        why = notMade && locked.failure() == OpenedEntry::Failure::Missing
                  ? QDir(place.name()).filePath(lockFolderName()) + QStringLiteral(": ") +
                        qt_error_string(notMade)
                  : locked.errorString();
        return Result::Failed;
    }
    // Only the program's own folder is locked: where modes are kept, this user's, narrowed to its user
    // so that nobody else can open it and take its lock; where the mount decides them, one that shows
    // what any folder of this user's shows there, as nothing can be made private.
    QString judged;
    if (!OwnFolder::serves(OwnFolder::judge(locked, &judged, OwnFolder::Narrowing::ToItsUser))) {
        why = locked.name() + QStringLiteral(": not the user's own folder (%1)").arg(judged);
        return Result::Failed;
    }
    Result result = lock.take(locked);
    if (result == Result::Unserved)
        result = lock.takeFileIn(locked, lockedFileName());
    why = lock.errorString();
    return result;
}

// Whether `pid` names a process that runs, other than this one.
bool isAnotherLiveProcess(qint64 pid)
{
    if (pid <= 0 || pid > 0x7fffffff || pid == QCoreApplication::applicationPid())
        return false;
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    // Another user's process answers that it may not be signalled: it runs.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

} // namespace

DataFolderLock::DataFolderLock(const QString& folder)
    : folder(folder), place(new OpenedEntry), locked(new OpenedEntry), lock(new HeldFolderLock),
      told(new OpenedEntry)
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
    if (folder.isEmpty() || !makeDataFolder(folder)) {
        qCWarning(lcApp).noquote() << "Data folder lock: no data folder" << folder;
        return true;
    }
    *place = OpenedEntry::folder(folder);
    if (!place->isOpen() && !canEnter(folder)) {
        // Nothing in it can be opened, the database neither: the start goes on as it would without a
        // lock, and the database's own failure tells the rest.
        qCWarning(lcApp).noquote() << "Data folder lock: the data folder cannot be entered, nothing is "
                                      "locked in"
                                   << folder << place->errorString();
        return true;
    }
    QString why = place->errorString();
    bool readOnly = false;
    const Result result = place->isOpen() ? lockIn(*place, *locked, *lock, why, readOnly) : Result::Failed;
    if (result == Result::Failed && readOnly) {
        // No database can be made or changed in it either: the start goes on, and the screens show
        // what they show without a database.
        qCWarning(lcApp).noquote() << "Data folder lock: the data folder cannot be written, nothing is "
                                      "locked in"
                                   << folder << why;
        return true;
    }
    switch (result) {
    case Result::Held:
        tellProcessId();
        return true;
    case Result::Unserved:
        qCWarning(lcApp).noquote() << "Data folder lock: the file system serves no locks, nothing stops a "
                                      "second start on"
                                   << folder;
        return true;
    case Result::Failed:
        // The folder can be entered, and the database may well open in it: without the lock nothing
        // would stop a second start on it.
        qCCritical(lcApp).noquote()
            << QStringLiteral("The data folder %1 cannot be locked (%2): this start ends without opening the "
                              "database")
                   .arg(QDir::toNativeSeparators(folder), why);
        return false;
    case Result::Busy:
        break;
    }
    // The holder's process id, when its lock file tells one that runs: only a regular file is read,
    // never through a link, and the id of a run that crashed is not told.
    const qint64 pid =
        place->openAt(lockName(), Kind::File).peek(32).split('\n').value(0).trimmed().toLongLong();
    const QString holder = isAnotherLiveProcess(pid) ? QStringLiteral(" (process %1)").arg(pid) : QString();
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
    OpenedEntry made =
        place->openAt(newLockName(), Kind::File, OpenedEntry::Access::ReadWrite, OpenedEntry::Create::New);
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
