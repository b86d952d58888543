// Points of interest and the generic look-ups of a record by code and table.

#include "VivIvodo.h"

#include "DbErrorLog.h"
#include "GPoint3d.h"
#include "KnownNames.h"
#include "RecordLifeCycle.h"
#include "StoreLog.h"
#include "SurveyCodes.h"
#include "TimeText.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The pkid of the record of `table` (a known table name) with the code, or 0; `collation` is empty
// or a COLLATE clause for the comparison.
int pkidOfCode(QSqlDatabase& db, const QString& table, const QString& code, const char* collation,
               const char* operation)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    int pkid = 0;
    if (q.prepare(QString("select pkid from %1 WHERE code = :1 %2 order by pkid limit 1")
                      .arg(table, QLatin1String(collation)))) {
        q.bindValue(":1", code);
        if (q.exec() && q.next())
            pkid = q.value(0).toInt();
    }
    if (q.lastError().isValid())
        logDbError(lcStore, operation, q);
    return pkid;
}

} // namespace

bool VivIvodo::createPoi(double x, double y, QString descr)
{
    StoreLocker lock(this, "VivIvodo::createPoi");
    const QString code = suggestNewCode("poi", "P");
    const RecordLifeCycle::IntBox box = RecordLifeCycle::pointBox(x, y);
    QSqlQuery q(db);
    bool ok = q.prepare("insert into poi(code,geom,xmin,ymin,xmax,ymax,descr,dt_local)"
                        " values(:1,:2,:3,:4,:5,:6,:7,datetime('now'))");
    if (ok) {
        q.bindValue(":1", code);
        q.bindValue(":2", GPoint3d(x, y, 0).toGeoJson());
        q.bindValue(":3", box.xmin);
        q.bindValue(":4", box.ymin);
        q.bindValue(":5", box.xmax);
        q.bindValue(":6", box.ymax);
        q.bindValue(":7", descr);
        ok = q.exec();
    }
    if (!ok)
        logDbError(lcStore, "VivIvodo::createPoi", q);
    return ok;
}

QVariantList VivIvodo::getPoiList()
{
    StoreLocker lock(this, "VivIvodo::getPoiList");
    QVariantList list;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec("select code,descr,dt_local,geom from poi order by descr")) {
        while (q.next()) {
            GPoint3d p(0, 0, 0);
            p.fromGeoJsonPoint(q.value(3).toString());
            QVariantMap entry;
            entry["code"] = q.value(0).toString();
            entry["descr"] = q.value(1).toString();
            entry["dt_local"] = timetext::toDateTime(q.value(2).toString(), timetext::stored);
            entry["thex"] = p.x;
            entry["they"] = p.y;
            list.append(entry);
        }
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::getPoiList", q);
    return list;
}

bool VivIvodo::deletePoi(QString poiCode)
{
    StoreLocker lock(this, "VivIvodo::deletePoi");
    QSqlQuery q(db);
    bool ok = q.prepare("delete from poi where code=:1");
    if (ok) {
        q.bindValue(":1", poiCode);
        ok = q.exec();
    }
    if (!ok)
        logDbError(lcStore, "VivIvodo::deletePoi", q);
    return ok;
}

int VivIvodo::existsNtt(QString code, QString tname)
{
    const QString table = KnownNames::markableTable(tname);
    if (table.isEmpty()) {
        qCWarning(lcStore) << "VivIvodo::existsNtt"
                           << "unknown table" << tname;
        return 0;
    }
    return pkidOfCode(db, table, code, "", "VivIvodo::existsNtt");
}

bool VivIvodo::deleteNtt(QString code, QString tname)
{
    const QString table = KnownNames::markableTable(tname);
    if (table.isEmpty()) {
        qCWarning(lcStore) << "VivIvodo::deleteNtt"
                           << "unknown table" << tname;
        return false;
    }
    const int pkid = existsNtt(code, table);
    if (pkid == 0)
        return true;
    QSqlQuery q(db);
    bool ok = q.prepare(QString("delete from %1 WHERE pkid = :1").arg(table));
    if (ok) {
        q.bindValue(":1", pkid);
        ok = q.exec();
    }
    if (!ok)
        logDbError(lcStore, "VivIvodo::deleteNtt", q);
    return ok;
}

bool VivIvodo::findNttGis(QString code, QString tname)
{
    StoreLocker lock(this, "VivIvodo::findNttGis");
    int layer = -1;
    if (tname == "nodes")
        layer = SurveyCodes::IndexNodes;
    else if (tname == "segments")
        layer = SurveyCodes::IndexSegments;
    if (layer < 0) {
        // Only nodes and segments are on the map; other names reach no SQL.
        return false;
    }
    // The search screen sends the typed code in upper case, while codes keep the seed's case (for
    // example "ab_N1"): a code is found whatever its case. The exact code comes first, through the
    // unique index; a comparison without case cannot use that index (it compares bytes), so only a
    // code not found as typed costs a scan of the table.
    int pkid = existsNtt(code, tname);
    if (pkid == 0)
        pkid = pkidOfCode(db, tname, code, "COLLATE NOCASE", "VivIvodo::findNttGis");
    if (pkid == 0)
        return false;
    QPointF centre;
    if (!spatialIndex.findCentre(layer, pkid, centre))
        return false;
    mapMustBeZoomed = true;
    mapZoomX = centre.x();
    mapZoomY = centre.y();
    return true;
}
