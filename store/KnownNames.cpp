/*
 * Keeps the table and column names that may be built into SQL, where a name cannot be bound as a
 * value, and matches a caller's name against them. The answer is the list's own string, so the
 * caller's spelling does not reach the SQL. Each list is built once, on first call, and returned
 * by reference.
 */
#include "KnownNames.h"

const QStringList& KnownNames::settingColumns()
{
    static const QStringList names{"dt_sync",       "initial_view", "last_user",  "last_pass",
                                   "remebers_pass", "photo_folder", "dwn_folder", "last_role",
                                   "mapsOffline",   "last_fun"};
    return names;
}

const QStringList& KnownNames::descrLookupTables()
{
    static const QStringList names{"deco_node_types", "deco_route_types", "DECO_ROUTE_PAVI",
                                   "deco_route_prop", "deco_route_posa",  "deco_route_status",
                                   "deco_pni_types",  "deco_pni_RETE"};
    return names;
}

const QStringList& KnownNames::lookupTables()
{
    static const QStringList names = descrLookupTables() + QStringList{"REGIONI", "PROVINCE", "GROUPS"};
    return names;
}

const QStringList& KnownNames::markableTables()
{
    static const QStringList names{"nodes",       "segments",       "segment_details",
                                   "node_photos", "segment_photos", "poi"};
    return names;
}

const QStringList& KnownNames::photoTables()
{
    static const QStringList names{"node_photos", "segment_photos"};
    return names;
}

QString KnownNames::find(const QStringList& list, const QString& name)
{
    for (const QString& known : list) {
        // The whole name must match: "NODES" gives "nodes", while "nodes x" gives an empty text.
        if (known.compare(name, Qt::CaseInsensitive) == 0)
            return known;
    }
    return QString();
}
