#include "DBase.h"

#include "DbErrorLog.h"
#include "KnownNames.h"
#include "SqlSavepoint.h"
#include "SqlSteps.h"
#include "StoreLog.h"
#include "TimeText.h"
#include "WorkDbContext.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

namespace {

// Files this program creates are for their owner only.
constexpr QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

// The end of a backup's name while it is being made.
const char* const kPartialSuffix = ".partial";

// A wait for the store this long is one a user notices: lockDb logs who waited.
constexpr qint64 kLongStoreWaitMs = 1000;

// A backup file and the journal files SQLite may have left beside it.
void removeBackupFiles(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// What backups killed half way left in the folder.
void removeUnfinishedBackups(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("Backup_Corvan_*.db") + kPartialSuffix},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        qCWarning(lcStore) << "DBase::backupDb"
                           << "unfinished copy removed" << dir.filePath(name);
        removeBackupFiles(dir.filePath(name));
    }
}

} // namespace

DBase::DBase(const QString& name, QObject* parent, const QString& serverAddress)
    : QObject(parent), appName(name), db(QSqlDatabase::addDatabase("QSQLITE", "TESSA"))
{
    initServer(serverAddress);
}

DBase::~DBase()
{
    DbGateLocker locker(gate);
    db.close();
}

// ---------------------------------------------------------------- connection

bool DBase::openDb()
{
    DbGateLocker locker(gate);
    return openDbLocked();
}

bool DBase::openDbLocked()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty()) {
        qCDebug(lcStore) << "Could not obtain writable location.";
        return false;
    }
    QDir().mkpath(folder);
    const QString path = folder + "/main.db";

    // Create the file ourselves so that it is never readable by others, not even empty.
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.close();
    }
    QFile::setPermissions(path, ownerOnly);

    db.setDatabaseName(path);
    if (!db.open()) {
        qCDebug(lcStore) << "Error: db connection failed" << db.lastError().text();
        return false;
    }
    if (dbFilePath != path)
        dbFilePath = path;
    useWriteAheadJournal();
    return true;
}

// With write-ahead journaling a reader never holds up a writer: a save on the main connection goes
// through at once while a map load reads a large view through a worker connection in one long read
// transaction (with a rollback journal the save would wait for the end of the load and fail after
// the busy time-out). The journal files take the database file's permissions.
void DBase::useWriteAheadJournal()
{
    QSqlQuery q(db);
    if (!q.exec("PRAGMA journal_mode=WAL") || !q.next() ||
        q.value(0).toString().compare("wal", Qt::CaseInsensitive) != 0)
        logDbError(lcStore, "DBase::openDb",
                   QStringLiteral("no write-ahead journal: ") +
                       (q.lastError().isValid() ? q.lastError().text() : q.value(0).toString()));
}

void DBase::closeDb()
{
    DbGateLocker locker(gate);
    endOwnTransactionHold();
    db.close();
}

// Closing the connection ends the calling thread's open transaction; its hold on the gate must
// end with it, or every other thread would wait for a commit that can no longer come.
void DBase::endOwnTransactionHold()
{
    if (txThread != QThread::currentThread())
        return;
    txThread = nullptr;
    gate.release();
}

bool DBase::isDbOpened()
{
    DbGateLocker locker(gate);
    return db.isOpen();
}

bool DBase::resetDb()
{
    {
        DbGateLocker locker(gate);
        // The caller's open transaction ends with the connection, and its hold on the gate with it.
        endOwnTransactionHold();
        db.close();
    }
    // No connection may be left on the file while it is removed: one left on a removed file goes on
    // reading the old data, and closing it later would remove the new file's journal. The map
    // workers' connections stay closed until the new file is in place.
    WorkDbContext::Pause workers;
    DbGateLocker locker(gate);
    db.close();
    if (!dbFilePath.isEmpty() && !removeDbFiles()) {
        // Whatever is left stays usable; the reset has not happened.
        openDbLocked();
        return false;
    }
    if (!openDbLocked())
        return false;
    // The reset leaves a new file: give it its tables, so that the seed below and the lookup
    // download that follows a reset find them.
    if (!createTables())
        return false;
    if (seedCache.isEmpty())
        return true;
    StoreLocker lock(this, "DBase::setSeed");
    return writeSeed(seedCache);
}

// The database file and its journal files; the database first, so that a failure leaves a usable set.
bool DBase::removeDbFiles()
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString file = dbFilePath + QLatin1String(suffix);
        if (!QFileInfo::exists(file))
            continue;
        QFile::setPermissions(file, ownerOnly);
        if (!QFile::remove(file)) {
            qCWarning(lcStore) << "DBase::resetDb"
                               << "cannot remove" << file;
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- transactions and locks

bool DBase::inOwnTransaction() const
{
    return gate.heldByCurrentThread() && txThread == QThread::currentThread();
}

bool DBase::transaction()
{
    gate.acquire();
    if (txThread == QThread::currentThread()) {
        logDbError(lcStore, "DBase::transaction", "a transaction is already open on this thread");
        gate.release();
        return false;
    }
    if (!db.transaction()) {
        logDbError(lcStore, "DBase::transaction", db.lastError());
        gate.release();
        return false;
    }
    // The gate stays held until commit or rollback.
    txThread = QThread::currentThread();
    return true;
}

bool DBase::commit()
{
    DbGateLocker locker(gate);
    const bool mine = txThread == QThread::currentThread();
    bool ok = db.commit();
    if (!ok) {
        logDbError(lcStore, "DBase::commit", db.lastError());
        // A commit that failed must not leave the transaction open for the next statement.
        db.rollback();
    }
    if (mine) {
        txThread = nullptr;
        gate.release();
    }
    return ok;
}

bool DBase::rollback()
{
    DbGateLocker locker(gate);
    const bool mine = txThread == QThread::currentThread();
    const bool ok = db.rollback();
    if (!ok)
        logDbError(lcStore, "DBase::rollback", db.lastError());
    if (mine) {
        txThread = nullptr;
        gate.release();
    }
    return ok;
}

void DBase::lockDb(const QString& caller)
{
    QElapsedTimer waited;
    waited.start();
    gate.acquire();
    storeMutex.lock();
    const qint64 ms = waited.elapsed();
    if (ms >= kLongStoreWaitMs)
        qCInfo(lcStore).noquote() << caller << "waited" << ms << "ms for the store";
}

void DBase::unlockDb()
{
    storeMutex.unlock();
    gate.release();
}

// ---------------------------------------------------------------- settings

QString DBase::getMetadata(QString fieldName)
{
    const QString column = KnownNames::settingColumn(fieldName);
    if (column.isEmpty()) {
        qCWarning(lcStore) << "DBase::getMetadata"
                           << "unknown setting" << fieldName;
        return QString();
    }
    DbGateLocker locker(gate);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString value;
    if (q.prepare(QString("select %1 from sync_metadata").arg(column)) && q.exec() && q.next()) {
        if (!q.value(0).isNull())
            value = q.value(0).toString();
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "DBase::getMetadata", q);
    return value;
}

bool DBase::existsMetadataRecord()
{
    DbGateLocker locker(gate);
    QSqlQuery q(db);
    if (q.exec("select count(*) from sync_metadata") && q.next())
        return q.value(0).toInt() > 0;
    logDbError(lcStore, "DBase::existsMetadataRecord", q);
    return false;
}

bool DBase::setMetadata(QString fieldName, QString fieldValue)
{
    const QString column = KnownNames::settingColumn(fieldName);
    if (column.isEmpty()) {
        qCWarning(lcStore) << "DBase::setMetadata"
                           << "unknown setting" << fieldName;
        return false;
    }
    // The gate makes the existence test and the insert one step: two threads cannot both
    // insert a settings row.
    DbGateLocker locker(gate);
    const QString sql = existsMetadataRecord()
                            ? QString("update sync_metadata set %1=:1").arg(column)
                            : QString("insert into sync_metadata(%1) values(:1)").arg(column);
    QSqlQuery q(db);
    bool ok = q.prepare(sql);
    if (ok) {
        q.bindValue(":1", fieldValue.isEmpty() ? QVariant(QVariant::String) : QVariant(fieldValue));
        ok = q.exec();
    }
    if (!ok)
        logDbError(lcStore, "DBase::setMetadata", q);
    return ok;
}

// ---------------------------------------------------------------- seed

QString DBase::getSeed()
{
    StoreLocker lock(this, "DBase::getSeed");
    QSqlQuery q(db);
    if (q.prepare("select install_prefix from first_run") && q.exec() && q.next()) {
        if (!q.value(0).isNull())
            seedCache = q.value(0).toString();
    }
    return seedCache;
}

bool DBase::setSeed(QString value)
{
    StoreLocker lock(this, "DBase::setSeed");
    return writeSeed(value);
}

// Replaces the seed row as one unit, inside the caller's transaction when it has one open.
bool DBase::writeSeed(const QString& value)
{
    SqlSavepoint unit(db);
    SqlSteps s(db, unit.isOpen());
    s.run("delete from first_run");
    s.run("insert into first_run(install_prefix) values(:1)", {value});
    return s.finish(unit, "DBase::setSeed");
}

// ---------------------------------------------------------------- backup

QString DBase::getLastBackupDbFile()
{
    DbGateLocker locker(gate);
    return lastBackupDbFile;
}

bool DBase::backupDb()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty()) {
        qCDebug(lcStore) << "Could not obtain writable backup location.";
        return false;
    }
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (dataFolder.isEmpty()) {
        qCDebug(lcStore) << "Could not obtain writable location.";
        return false;
    }

    QDir().mkpath(downloads);
    const QString dest =
        downloads +
        QString("/Backup_Corvan_%1.db").arg(timetext::write(QDateTime::currentDateTime(), timetext::wire));
    // The copy is made under a temporary name and takes the final one only when it is whole and
    // holds no password: a run killed half way leaves only the temporary file, removed here the
    // next time.
    const QString partial = dest + kPartialSuffix;

    // The copy is written from the open connection: a copy of the file alone would miss what the
    // write-ahead journal still holds. The connection stays open for the other threads throughout.
    StoreLocker lock(this, "DBase::backupDb");
    if (txThread == QThread::currentThread()) {
        // The copy would miss the caller's writes that are not committed yet.
        qCWarning(lcStore) << "DBase::backupDb"
                           << "refused inside an open transaction";
        return false;
    }
    if (!db.isOpen()) {
        logDbError(lcStore, "DBase::backupDb", "database not open");
        return false;
    }

    // A second backup within the same second finds the name taken.
    if (QFileInfo::exists(dest)) {
        qCWarning(lcStore) << "DBase::backupDb"
                           << "name already taken" << dest;
        return false;
    }
    removeUnfinishedBackups(downloads);
    // The temporary file is made empty and for the owner only before anything is copied into it.
    {
        QFile claim(partial);
        if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            qCDebug(lcStore) << "DBase::backupDb"
                             << "!fileDest.exists()" << partial;
            return false;
        }
        QFile::setPermissions(partial, ownerOnly);
    }
    qCDebug(lcStore) << "Copy" << dest;
    bool made = false;
    {
        QSqlQuery q(db);
        made = q.prepare("VACUUM INTO :1");
        if (made) {
            q.bindValue(":1", partial);
            made = q.exec();
        }
        if (!made)
            logDbError(lcStore, "DBase::backupDb", q);
    }
    made = made && blankPasswordInCopy(partial);
    // The rename never replaces a file: a name taken meanwhile is a name taken.
    if (made && !QFile::rename(partial, dest)) {
        qCWarning(lcStore) << "DBase::backupDb"
                           << "name already taken" << dest;
        made = false;
    }
    if (!made) {
        removeBackupFiles(partial);
        qCWarning(lcStore) << "DBase::backupDb"
                           << "incomplete copy removed" << partial;
        return false;
    }
    lastBackupDbFile = dest;
    return true;
}

// The copy may leave the device: it must not carry the remembered password.
bool DBase::blankPasswordInCopy(const QString& path)
{
    const QString name = "BACKUP_" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase copy = QSqlDatabase::addDatabase("QSQLITE", name);
        copy.setDatabaseName(path);
        if (copy.open()) {
            QSqlQuery q(copy);
            // A file of its own, readable without any journal beside it; the change below keeps its
            // journal in memory, so the old value never lands in a file. Overwrite the old value's
            // bytes too, not only unlink them.
            q.exec("PRAGMA journal_mode=MEMORY");
            q.exec("PRAGMA secure_delete=ON");
            if (q.exec("select count(*) from sqlite_master where type='table' and name='sync_metadata'") &&
                q.next()) {
                if (q.value(0).toInt() == 0)
                    ok = true;
                else
                    ok = q.exec("update sync_metadata set last_pass=NULL");
            }
            if (!ok)
                logDbError(lcStore, "DBase::backupDb", q);
            q.finish();
            copy.close();
        } else {
            logDbError(lcStore, "DBase::backupDb", copy.lastError());
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
