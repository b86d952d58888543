// Lookup-table readers of the data model: key by description, regions, provinces, groups.
#include "VivIvodo.h"

#include "DbErrorLog.h"
#include "KnownNames.h"
#include "StoreLog.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantMap>

namespace {

// Appends the rows of a region or province query as {pkid, code, deno}.
void appendPlaces(QSqlQuery& q, QVariantList& list)
{
    // Reads by position, so the select must list pkid, code and deno in that order. Rows are added
    // after whatever the list already holds, which lets getProvince put its own entry first.
    while (q.next()) {
        QVariantMap row;
        row.insert("pkid", q.value(0).toInt());
        row.insert("code", q.value(1).toString());
        row.insert("deno", q.value(2).toString());
        list.append(row);
    }
}

} // namespace

int VivIvodo::getDecodePkid(QString tableName, QString pattern)
{
    // A table name cannot be a bound value and has to be spliced into the statement, so a name
    // KnownNames does not know ends here with 0, before the lock is taken.
    if (KnownNames::descrLookupTable(tableName).isEmpty()) {
        qCWarning(lcStore) << "VivIvodo::getDecodePkid"
                           << "unknown lookup table" << tableName;
        return 0;
    }
    StoreLocker lock(this, "VivIvodo::getDecodePkid");
    int pkid = 0;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The pattern goes to LIKE as given, so % and _ in it act as wildcards. There is no order by:
    // if several descriptions match, the pkid of whichever row comes first is returned.
    if (q.prepare(QString("SELECT pkid FROM %1 where descr like :1").arg(tableName))) {
        q.bindValue(":1", pattern);
        if (q.exec() && q.next())
            pkid = q.value(0).toInt();
    }
    // One check serves both a failed prepare and a failed exec. A description that is not found is
    // no error: it gives 0 without a log line.
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::getDecodePkid", q);
    return pkid;
}

QVariantList VivIvodo::getRegioni(bool onlyUsed)
{
    QVariantList list;
    StoreLocker lock(this, "VivIvodo::getRegioni");
    QSqlQuery q(db);
    if (q.exec(onlyUsed ? "select pkid,code,deno from regioni where used > 0 order by deno"
                        : "select pkid,code,deno from regioni order by deno"))
        appendPlaces(q, list);
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::getRegioni", q);
    return list;
}

QVariantList VivIvodo::getProvince(int id_regione, bool alsoFakeProv, bool onlyUsed)
{
    QVariantList list;
    StoreLocker lock(this, "VivIvodo::getProvince");
    QSqlQuery q(db);
    const bool ok = q.prepare(
        onlyUsed ? "select pkid,code,deno from province where pkid_regi=:1 and used > 0 order by deno"
                 : "select pkid,code,deno from province where pkid_regi=:1 order by deno");
    if (ok) {
        q.bindValue(":1", id_regione);
        // The extra entry is added only once the query has run, so a failed query returns an empty
        // list and not a lone QUALSIASI.
        if (q.exec()) {
            if (alsoFakeProv) {
                // The choice of any province.
                QVariantMap any;
                // The entry stands ahead of the rows sorted by deno, and its pkid 0 tells it from
                // the provinces read from the table.
                any.insert("pkid", 0);
                any.insert("code", QString("XXXX"));
                any.insert("deno", QString("QUALSIASI"));
                list.append(any);
            }
            appendPlaces(q, list);
        }
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::getProvince", q);
    return list;
}

QVariantList VivIvodo::getGroups()
{
    QVariantList list;
    StoreLocker lock(this, "VivIvodo::getGroups");
    QSqlQuery q(db);
    if (q.exec("select groupid,descr from groups order by descr")) {
        while (q.next()) {
            QVariantMap row;
            // groupid is handed over as text, unlike the integer pkid of regions and provinces.
            row.insert("groupid", q.value(0).toString());
            row.insert("descr", q.value(1).toString());
            list.append(row);
        }
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::getGroups", q);
    return list;
}
