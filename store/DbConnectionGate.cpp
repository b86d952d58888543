/*
 * Builds a lock its holder can take again from an owner and a count, guarded by a mutex that is
 * free between acquire and release, so other threads can still query the gate.
 */
#include "DbConnectionGate.h"

#include "StoreLog.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

void DbConnectionGate::acquire()
{
    QThread* me = QThread::currentThread();
    QMutexLocker locker(&mutex);
    if (owner == me) {
        ++depth;
        return;
    }
    ++waiting;
    // Checked again after each wakeup, since another thread may have taken the gate first.
    while (owner != nullptr)
        freed.wait(&mutex);
    --waiting;
    owner = me;
    depth = 1;
}

void DbConnectionGate::release()
{
    QMutexLocker locker(&mutex);
    if (owner != QThread::currentThread() || depth <= 0) {
        qCWarning(lcStore) << "DbConnectionGate::release"
                           << "called by a thread that does not hold the gate";
        return;
    }
    if (--depth == 0) {
        owner = nullptr;
        freed.wakeOne();
    }
}

bool DbConnectionGate::heldByCurrentThread() const
{
    QMutexLocker locker(&mutex);
    return owner == QThread::currentThread();
}

int DbConnectionGate::waitingCount() const
{
    QMutexLocker locker(&mutex);
    return waiting;
}
