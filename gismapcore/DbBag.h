#pragma once

#include <QMap>
#include <QMutex>
#include <QSet>
#include <QSqlDatabase>

namespace kpx {

// Database connections of a map item by integer key, each registered as "DBBAG_<key>". The engine
// itself adds none; removing a key closes its connection and drops it from Qt's registry.
class DbBag
{
public:
    DbBag() = default;
    DbBag(const DbBag&) = delete;
    DbBag& operator=(const DbBag&) = delete;
    ~DbBag();

    bool contains(int key) const;
    int count() const;
    void remove(int key);

    static QString connectionName(int key);

private:
    void removeUnlocked(int key);

    QMap<int, QSqlDatabase> m_connections;
    QSet<int> m_keys;
    mutable QMutex m_mutex;
};

} // namespace kpx
