// Rebuilding the in-memory spatial index from the survey tables.

#include "VivIvodo.h"

#include "DbErrorLog.h"
#include "GPoint3d.h"
#include "StoreLog.h"
#include "SurveyCodes.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace {

// The rebuilds read a layer's rows into a list and load the layer from it at once, which packs its tree.
using Items = std::vector<SpatialIndex::Item>;

// Appends every row (xmin, ymin, xmax, ymax, pkid[, source]) of the statement.
void readBoxes(Items& items, QSqlQuery& q, const char* caller, bool skipTombstones)
{
    if (q.exec()) {
        while (q.next()) {
            // Column 5 is read only when skipTombstones is set, so a caller that passes false may
            // use a statement of five columns. A node row whose source is 3 gets no entry in the
            // layer.
            if (skipTombstones && q.value(5).toInt() == 3)
                continue;
            // The statement gives pkid last but an Item takes it first: the row (10, 20, 30, 40,
            // 7) becomes Item{7, 10, 20, 30, 40}.
            items.push_back(SpatialIndex::Item{q.value(4).toInt(), double(q.value(0).toInt()),
                                               double(q.value(1).toInt()), double(q.value(2).toInt()),
                                               double(q.value(3).toInt())});
        }
    }
    // next() returns false both at the end of the rows and on a read error, so one check here
    // covers a statement that did not run and a read that broke off. Rows appended before the
    // error stay in the list.
    if (q.lastError().isValid())
        logDbError(lcStore, caller, q);
}

// Expects a statement that returns pkid and then a GeoJSON point. The caller holds the store lock,
// as none is taken here.
void indexPhotos(SpatialIndex& index, int layer, QSqlDatabase& db, const char* sql)
{
    Items items;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(sql)) {
        while (q.next()) {
            GPoint3d p(0, 0, 0);
            p.fromGeoJsonPoint(q.value(1).toString());
            // A photo has no stored box, so its point is widened to whole units: (10.4, 20.7)
            // gives 10, 20, 11, 21. Rounding outwards keeps the point inside its box.
            items.push_back(SpatialIndex::Item{q.value(0).toInt(), std::floor(p.x), std::floor(p.y),
                                               std::ceil(p.x), std::ceil(p.y)});
        }
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::refreshSpatialIndexPhotos", q);
    index.loadLayer(layer, items);
}

// Gives a segment the box around its two end nodes, in readBoxes' column order: nodes (10, 20, 12,
// 22) and (30, 5, 32, 7) give (10, 5, 32, 22). A segment whose node code matches no node yields no
// row. The text ends inside the where clause, so users append further conditions starting with "
// and".
const char* const kSegmentsByNodes =
    "select min(b.xmin,c.xmin),min(b.ymin,c.ymin),max(b.xmax,c.xmax),max(b.ymax,c.ymax),a.pkid "
    "from segments a, nodes b, nodes c where a.node_a=b.code and a.node_b=c.code";

} // namespace

void VivIvodo::refreshSpatialIndex(int filterLayer)
{
    switch (filterLayer) {
    case SurveyCodes::RefreshPhotos:
        refreshSpatialIndexPhotos();
        break;
    case SurveyCodes::RefreshPlan:
        refreshSpatialIndexPni();
        break;
    // Any other value rebuilds everything. Only this branch also reads the project's modes again,
    // through the node and segment rebuild.
    default:
        refreshSpatialIndexNodeSegments();
        refreshSpatialIndexPhotos();
        refreshSpatialIndexPni();
        break;
    }
}

bool VivIvodo::readNetReference(NetReference& reference, const char* caller)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec("select pkid,workmode,editmode from net_reference")) {
        logDbError(lcStore, caller, q);
        return false;
    }
    // Reset only once the query has run, so a failure leaves the caller's value alone. An empty
    // table still returns true, with the defaults; with several rows the last one wins.
    reference = NetReference();
    while (q.next()) {
        reference.project = q.value(0).toInt();
        reference.workMode = q.value(1).toInt();
        reference.editMode = q.value(2).toInt();
    }
    return true;
}

void VivIvodo::refreshSpatialIndexNodeSegments()
{
    StoreLocker lock(this, "VivIvodo::refreshSpatialIndexNodeSegments");

    NetReference reference;
    if (readNetReference(reference, "VivIvodo::refreshSpatialIndexNodeSegments")) {
        currentNetProject = reference.project;
        currentWorkMode = reference.workMode;
        currentEditMode = reference.editMode;
    } else {
        // The project's modes are unknown: it is read-only until a rebuild reads them, so a
        // failed read never turns a read-only project into an editable one.
        currentEditMode = 1;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Must follow the block above: an obsolete program is read-only whatever edit mode
    // net_reference has just given.
    if (getIsObsolete())
        currentEditMode = 1;

    Items items;
    q.prepare("select xmin,ymin,xmax,ymax,pkid,source from nodes");
    readBoxes(items, q, "VivIvodo::refreshSpatialIndexNodeSegments", true);
    spatialIndex.loadLayer(SurveyCodes::IndexNodes, items);
    // The list is reused, and without this the node boxes would be loaded into the segment layer
    // as well.
    items.clear();
    // Segments come from two statements split on geom: those with a geometry use their stored box,
    // those without take it from their nodes. Both append to one list, which is loaded once, after
    // the second.
    q.prepare("select xmin,ymin,xmax,ymax,pkid from segments where geom is not null");
    readBoxes(items, q, "VivIvodo::refreshSpatialIndexNodeSegments", false);
    q.prepare(QString(kSegmentsByNodes) +
              " and a.node_a is not null and a.node_b is not null and a.geom is null");
    readBoxes(items, q, "VivIvodo::refreshSpatialIndexNodeSegments", false);
    spatialIndex.loadLayer(SurveyCodes::IndexSegments, items);
}

void VivIvodo::refreshSpatialIndexPhotos()
{
    StoreLocker lock(this, "VivIvodo::refreshSpatialIndexPhotos");
    indexPhotos(spatialIndex, SurveyCodes::IndexNodePhotos, db, "select a.pkid,a.geom from node_photos a");
    indexPhotos(spatialIndex, SurveyCodes::IndexSegmentPhotos, db,
                "select a.pkid,a.geom from segment_photos a");
}

void VivIvodo::refreshSpatialIndexPni()
{
    StoreLocker lock(this, "VivIvodo::refreshSpatialIndexPni");
    // A table name cannot be bound as a parameter, so it is put into the statement text; the names
    // come from this fixed list alone.
    static const struct
    {
        const char* table;
        int layer;
    } layers[] = {{"pni", SurveyCodes::IndexPlanRoutes},
                  {"pni_area", SurveyCodes::IndexAreas},
                  {"pni_civici", SurveyCodes::IndexHouseNumbers},
                  {"pni_planimetria", SurveyCodes::IndexPlanDrawings},
                  {"parcels", SurveyCodes::IndexParcels}};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    Items items;
    for (const auto& l : layers) {
        items.clear();
        // pkid comes first here, unlike in the statements readBoxes takes, so the columns are read
        // in place.
        if (q.exec(QString("select pkid,xmin,ymin,xmax,ymax from %1").arg(l.table))) {
            while (q.next())
                items.push_back(SpatialIndex::Item{q.value(0).toInt(), double(q.value(1).toInt()),
                                                   double(q.value(2).toInt()), double(q.value(3).toInt()),
                                                   double(q.value(4).toInt())});
        }
        // An error in one table is logged and the loop goes on, so the remaining layers are still
        // rebuilt.
        if (q.lastError().isValid())
            logDbError(lcStore, "VivIvodo::refreshSpatialIndexPni", q);
        spatialIndex.loadLayer(l.layer, items);
    }
}

// Adds the box of a single segment to the index without rebuilding the layer, and returns whether
// a row was found for the code.
bool VivIvodo::fixRtreeSegments(QString code)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool found = false;
    if (q.prepare("select xmin,ymin,xmax,ymax,pkid from segments where code=:1 and geom is not null")) {
        q.bindValue(":1", code);
        if (q.exec()) {
            while (q.next()) {
                found = true;
                spatialIndex.insert(SurveyCodes::IndexSegments, q.value(4).toInt(), q.value(0).toInt(),
                                    q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt());
            }
        }
    }
    // The fallback to the node boxes runs only when the first query ended without error and
    // without rows. After an error, preparing q again would lose the message that is logged below.
    if (!found && !q.lastError().isValid()) {
        if (q.prepare(QString(kSegmentsByNodes) + " and a.code=:1 and a.geom is null")) {
            q.bindValue(":1", code);
            if (q.exec()) {
                while (q.next()) {
                    qCDebug(lcStore) << "Hey, something wrong!";
                    found = true;
                    spatialIndex.insert(SurveyCodes::IndexSegments, q.value(4).toInt(), q.value(0).toInt(),
                                        q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt());
                }
            }
        }
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::fixRtreeSegments", q);
    return found;
}

// Takes the centre of the first layer that has entries: with no nodes but three segments, the
// segments decide. While all three layers are empty, the fixed point is returned.
QPointF VivIvodo::getInitialCenter()
{
    for (int layer : {SurveyCodes::IndexNodes, SurveyCodes::IndexSegments, SurveyCodes::IndexAreas}) {
        if (spatialIndex.layerCount(layer) != 0)
            return spatialIndex.layerCentre(layer);
    }
    return QPointF(1475303, 5183527);
}
