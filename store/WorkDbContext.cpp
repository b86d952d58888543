#include "WorkDbContext.h"

#include "StoreLog.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QReadWriteLock>
#include <QSet>

namespace {

// The contexts of the process. `files` is held for reading while a worker uses its connection
// and for writing by a Pause; `mutex` guards the set. A thread takes `files` before `mutex`.
struct Registry
{
    QReadWriteLock files{QReadWriteLock::Recursive};
    QMutex mutex;
    QSet<WorkDbContext*> contexts;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

QString WorkDbContext::connectionName(int workerId)
{
    return QStringLiteral("WORK_%1").arg(workerId);
}

WorkDbContext::WorkDbContext(int workerId)
    : workerId(workerId), db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName(workerId)))
{
    qCDebug(lcStore) << "WorkDbContext" << workerId;
    enrol();
}

WorkDbContext::WorkDbContext(int workerId, const QString& ownName)
    : workerId(workerId), db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ownName)),
      removeOnClose(true)
{
    qCDebug(lcStore) << "WorkDbContext" << workerId;
    enrol();
}

void WorkDbContext::enrol()
{
    QMutexLocker locker(&registry().mutex);
    registry().contexts.insert(this);
}

WorkDbContext::~WorkDbContext()
{
    {
        QReadLocker files(&registry().files);
        QMutexLocker locker(&registry().mutex);
        registry().contexts.remove(this);
        // A name by worker index stays registered: the next context of this worker index replaces it.
        db.close();
    }
    if (removeOnClose) {
        const QString name = db.connectionName();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
}

bool WorkDbContext::open()
{
    QReadLocker files(&registry().files);
    return openHere();
}

bool WorkDbContext::openHere()
{
    closedByPause = false;
    if (db.isOpen())
        return true;
    if (dbFilePath.isEmpty())
        return false;
    db.setDatabaseName(dbFilePath);
    if (!db.open())
        qCDebug(lcStore).noquote() << QStringLiteral("Error: connection with database fail: %1 on worker %2")
                                          .arg(dbFilePath)
                                          .arg(workerId);
    return db.isOpen();
}

WorkDbContext::Lease::Lease(kpx::WorkerThreadContextBase* context)
    : work(dynamic_cast<WorkDbContext*>(context))
{
    if (!work)
        return;
    registry().files.lockForRead();
    if (work->closedByPause)
        work->openHere();
}

WorkDbContext::Lease::~Lease()
{
    if (work)
        registry().files.unlock();
}

QSqlDatabase* WorkDbContext::Lease::db() const
{
    return work && work->db.isOpen() ? &work->db : nullptr;
}

WorkDbContext::Pause::Pause()
{
    registry().files.lockForWrite();
    QMutexLocker locker(&registry().mutex);
    // No worker is using its connection now: each is idle or waits for this pause to end.
    for (WorkDbContext* context : qAsConst(registry().contexts)) {
        if (context->db.isOpen()) {
            context->db.close();
            context->closedByPause = true;
        }
    }
}

WorkDbContext::Pause::~Pause()
{
    registry().files.unlock();
}
