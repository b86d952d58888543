/*
 * Looks up and removes a map item's database connections under one mutex, and closes those left
 * over when the bag is destroyed.
 */
#include "DbBag.h"

#include <QMutexLocker>

namespace kpx {

DbBag::~DbBag()
{
    QMutexLocker lock(&m_mutex);
    // A copy of the keys, since removeUnlocked() erases from the map during the loop.
    const QList<int> keys = m_connections.keys();
    for (int key : keys)
        removeUnlocked(key);
}

QString DbBag::connectionName(int key)
{
    return QStringLiteral("DBBAG_%1").arg(key);
}

bool DbBag::contains(int key) const
{
    QMutexLocker lock(&m_mutex);
    return m_keys.contains(key);
}

int DbBag::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_keys.size();
}

void DbBag::remove(int key)
{
    QMutexLocker lock(&m_mutex);
    removeUnlocked(key);
}

// The caller holds m_mutex, which is not recursive, so locking here again would deadlock. An
// unknown key is passed over.
void DbBag::removeUnlocked(int key)
{
    auto it = m_connections.find(key);
    if (it == m_connections.end())
        return;
    {
        // This copy is a handle too, so its block must end before removeDatabase().
        QSqlDatabase db = it.value();
        if (db.isOpen())
            db.close();
    }
    m_connections.erase(it);
    m_keys.remove(key);
    // Every handle is gone now, so the registry entry can go without a warning.
    QSqlDatabase::removeDatabase(connectionName(key));
}

} // namespace kpx
