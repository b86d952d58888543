// Repair of node geometries stored in a notation other than GeoJSON.
#include "VivIvodo.h"

#include "DbErrorLog.h"
#include "GPoint3d.h"
#include "StoreLog.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

namespace {

struct OldNode
{
    int pkid = 0;
    QString geom;
    bool hasBox = false;
    double xmin = 0;
    double ymin = 0;
    double xmax = 0;
    double ymax = 0;
};

} // namespace

bool VivIvodo::fixNodesGeom()
{
    DbGateLocker locker(connectionGate());
    QVector<OldNode> nodes;
    {
        QSqlQuery q(db);
        if (!q.prepare("select pkid,xmin,ymin,xmax,ymax,geom from nodes where geom is not null and geom not "
                       "like '{%'"))
            return false;
        if (q.exec()) {
            while (q.next()) {
                OldNode n;
                n.pkid = q.value(0).toInt();
                n.hasBox = !q.value(1).isNull() && !q.value(2).isNull() && !q.value(3).isNull() &&
                           !q.value(4).isNull();
                n.xmin = q.value(1).toDouble();
                n.ymin = q.value(2).toDouble();
                n.xmax = q.value(3).toDouble();
                n.ymax = q.value(4).toDouble();
                n.geom = q.value(5).toString();
                nodes.append(n);
            }
        }
    }
    QSqlQuery update(db);
    if (update.prepare("update nodes set geom=:1 where pkid=:2")) {
        for (const OldNode& n : nodes) {
            // The old point text holds the exact position; the box only its rounded corner. The
            // text is trusted only when it reads as a point inside the node's box.
            GPoint3d p(n.xmin, n.ymin, 0);
            GPoint3d read(qQNaN(), qQNaN(), 0);
            read.fromWktPoint(n.geom);
            const bool readable = qIsFinite(read.x) && qIsFinite(read.y);
            const bool inBox =
                !n.hasBox || (read.x >= n.xmin && read.x <= n.xmax && read.y >= n.ymin && read.y <= n.ymax);
            if (readable && inBox)
                p = GPoint3d(read.x, read.y, 0);
            update.bindValue(":1", p.toGeoJson());
            update.bindValue(":2", n.pkid);
            if (!update.exec())
                logDbError(lcStore, "VivIvodo::fixNodesGeom", update);
        }
    }
    return true;
}
