/*
 * Carries out the map screen's commands on the data model and the map's sources. A command that
 * edits nodes or segments refuses a read-only project, writes through the model, then marks the
 * touched source with markForReload and calls requestLoadForView. Results are preset to their
 * failure value outside the guarded block, so an early return inside the lambda reports failure.
 * Features and selections of a source are touched under its SourceLocker. Line edits share one
 * edit buffer, which drawLink and routeEditDrawn fill and the two segment saves read.
 */
#include "GeneralMap.h"

#include "AppLog.h"
#include "ApplicationModel.h"
#include "Feature.h"
#include "GeneralMapCoords.h"
#include "GeometryText.h"
#include "SavedView.h"
#include "Source.h"
#include "SqlSavepoint.h"
#include "SurveyCodes.h"
#include "ThemeStore.h"
#include "VivIvodo.h"

#include <cmath>
#include <geos/geom/CoordinateSequence.h>
#include <geos/geom/Geometry.h>
#include <geos/geom/LineString.h>
#include <geos/geom/MultiLineString.h>
#include <geos/geom/Point.h>
#include <limits>

namespace kpx {

namespace {

// A project that may not be edited: read-only, or the application version is obsolete (the model
// then reports edit mode 1 as well).
bool readOnly(VivIvodo* model)
{
    return !model || model->getCurrentEditMode() == 1 || model->getIsObsolete();
}

} // namespace

// Having no model counts as read-only, which is why the edit commands use their model pointer
// without a null test once this has returned false.
bool GeneralMap::projectIsReadOnly()
{
    const bool refused = readOnly(applicationModel());
    if (refused)
        qCDebug(lcApp) << "kpx::GeneralMap"
                       << "edit refused: the project is read-only";
    return refused;
}

// ---------------------------------------------------------------- view and reloads

bool GeneralMap::saveCurrentView()
{
    bool ok = false;
    guarded("kpx::GeneralMap::saveCurrentView", [&] { ok = SavedView::save(m_view); });
    return ok;
}

bool GeneralMap::restoreCurrentView()
{
    bool ok = false;
    guarded("kpx::GeneralMap::restoreCurrentView", [&] { ok = SavedView::restore(m_view); });
    return ok;
}

void GeneralMap::processMapZoom()
{
    guarded("kpx::GeneralMap::processMapZoom", [&] {
        VivIvodo* model = applicationModel();
        if (!model)
            return;
        const int changed = model->getPhotosChanged();
        // A photo source is out of date when its stored loadseq differs from the model's number in
        // either direction: with 3 stored and 4 reported it is marked, with 4 and 4 it is left
        // alone.
        for (Source* photos : {m_photoNodesSource, m_photoRoutesSource}) {
            if (photos && sourceValue(photos, QStringLiteral("loadseq")).toInt() != changed)
                markForReload(photos);
        }
        double x = 0, y = 0;
        if (model->processMapZoom(x, y))
            m_view.setCenter(x, y);
        else
            requestLoadForView();
    });
}

void GeneralMap::processReloads()
{
    guarded("kpx::GeneralMap::processReloads", [&] {
        VivIvodo* model = applicationModel();
        if (!model)
            return;
        // exchange reads and clears a flag in one step, so a request raised by another thread
        // after it stays set for the next call. Both flags are taken before the tests, as putting
        // the two calls into one || expression would skip the second whenever the first was set.
        const bool nodes = model->nodesNeedReload.exchange(false);
        const bool routes = model->routesNeedReload.exchange(false);
        if (nodes)
            markForReload(m_nodesSource);
        if (routes)
            markForReload(m_routesSource);
        if (nodes || routes)
            requestLoadForView();
    });
}

void GeneralMap::setCurrentPickSource(QString srcName)
{
    guarded("kpx::GeneralMap::setCurrentPickSource", [&] { m_sources.setPickSource(srcName); });
}

// ---------------------------------------------------------------- GPS and points of interest

void GeneralMap::setGPSPosition(double latitude, double longitude)
{
    guarded("kpx::GeneralMap::setGPSPosition", [&] {
        if (!m_gpsSource)
            return;
        // A reading that is no position on the map keeps the last one, rather than drawing the
        // marker at an unprojected or meaningless place.
        QPointF map;
        if (!GeneralMapCoords(m_proj).fromLatLon(latitude, longitude, map))
            return;
        geos::geom::Coordinate c(map.x(), map.y(), std::numeric_limits<double>::quiet_NaN());
        std::unique_ptr<geos::geom::Point> point(m_factory->createPoint(c));
        {
            // Clearing and adding happen under one lock, so no other holder of it finds the source
            // without its marker in between. The new marker takes id 1 again, the id
            // centerGPSPosition looks up.
            SourceLocker locker(m_gpsSource);
            m_gpsSource->clearFeatures(true);
            Feature* feature = m_gpsSource->createFeature(1, point.release());
            m_gpsSource->addFeature(feature);
        }
        update();
    });
}

void GeneralMap::centerGPSPosition()
{
    guarded("kpx::GeneralMap::centerGPSPosition", [&] {
        if (!m_gpsSource)
            return;
        bool found = false;
        double x = 0, y = 0;
        {
            // The coordinate pointer leads into the feature's geometry, which setGPSPosition
            // replaces, so x and y are copied out under the lock and the map is centred after its
            // release. Without a marker the view stays where it is.
            SourceLocker locker(m_gpsSource);
            if (m_gpsSource->countFeatures() > 0) {
                const Feature* feature = m_gpsSource->getFeatureById(1);
                if (feature && feature->geometry && !feature->geometry->isEmpty()) {
                    const geos::geom::Coordinate* c = feature->geometry->getCoordinate();
                    x = c->x;
                    y = c->y;
                    found = true;
                }
            }
        }
        if (found)
            setCenter(x, y);
    });
}

bool GeneralMap::addPoi(QString description)
{
    bool ok = false;
    guarded("kpx::GeneralMap::addPoi", [&] {
        VivIvodo* model = applicationModel();
        if (!model)
            return;
        const geos::geom::Coordinate& c = m_view.center();
        ok = model->createPoi(c.x, c.y, description);
    });
    return ok;
}

// ---------------------------------------------------------------- nodes

QString GeneralMap::nodesAdd(double x, double y)
{
    QString code;
    guarded("kpx::GeneralMap::nodesAdd", [&] {
        VivIvodo* model = applicationModel();
        if (projectIsReadOnly() || !std::isfinite(x) || !std::isfinite(y))
            return;
        if (!model->createNode(QString(), GPoint3d(x, y, 0), 0, QString(), QString()))
            return;
        code = model->lastNodeCode;
        markForReload(m_nodesSource);
        requestLoadForView();
    });
    return code;
}

void GeneralMap::nodesMove(int nodeId, double x, double y)
{
    guarded("kpx::GeneralMap::nodesMove", [&] {
        VivIvodo* model = applicationModel();
        if (projectIsReadOnly() || !std::isfinite(x) || !std::isfinite(y))
            return;
        if (model->moveNode(nodeId, GPoint3d(x, y, 0))) {
            markForReload(m_nodesSource);
            requestLoadForView();
        }
    });
}

// Returns KO when refused here and the model's own answer otherwise. Only the exact text OK
// triggers the reload; another answer is passed on unchanged.
QString GeneralMap::nodesDelete(int nodeId)
{
    QString answer = QStringLiteral("KO");
    guarded("kpx::GeneralMap::nodesDelete", [&] {
        VivIvodo* model = applicationModel();
        if (projectIsReadOnly())
            return;
        answer = model->deleteNode(nodeId);
        if (answer == QLatin1String("OK")) {
            markForReload(m_nodesSource);
            requestLoadForView();
        }
    });
    return answer;
}

// Must come before setLinkEnd, which draws from this node. The id is stored unchecked; a node
// without a readable position shows only there, when no line is drawn.
void GeneralMap::setLinkStart(int nodeId)
{
    m_linkStartNode = nodeId;
}

bool GeneralMap::readNodePosition(int pkid, QPointF& point)
{
    VivIvodo* model = applicationModel();
    if (!model)
        return false;
    const QString geom = model->getNodeGeom(pkid);
    if (geom.isEmpty())
        return false;
    // Starting from NaN tells a failed read from a real position: a coordinate the text does not
    // supply stays NaN and is refused below, where a start of 0 would pass as the map's origin.
    GPoint3d p(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());
    p.fromGeoJsonPoint(geom);
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return false;
    point = QPointF(p.x, p.y);
    return true;
}

// Both positions are read before the buffer is cleared, so a failure keeps the line that was
// there. On success the buffer holds two points, the minimum routeSaveLinked accepts.
void GeneralMap::drawLink(int startNode, int endNode)
{
    QPointF start, end;
    // A node without a readable position draws no line rather than one to the map's origin.
    if (!readNodePosition(startNode, start) || !readNodePosition(endNode, end))
        return;
    editClear(EditLineString);
    editAddPoint(EditLineString, start.x(), start.y());
    editAddPoint(EditLineString, end.x(), end.y());
    update();
}

void GeneralMap::setLinkEnd(int nodeId)
{
    guarded("kpx::GeneralMap::setLinkEnd", [&] { drawLink(m_linkStartNode, nodeId); });
}

int GeneralMap::getNodesTheme()
{
    VivIvodo* model = applicationModel();
    return model ? model->themeStore.nodeTheme.load() : 0;
}

void GeneralMap::setNodesTheme(int themeId)
{
    guarded("kpx::GeneralMap::setNodesTheme", [&] {
        VivIvodo* model = applicationModel();
        if (!model)
            return;
        if (themeId == 0)
            model->themeStore.loadNodeTypes();
        else if (themeId == 1)
            model->themeStore.loadNodeModes();
        markForReload(m_nodesSource);
    });
}

int GeneralMap::getNodesFilter()
{
    int value = 0;
    guarded("kpx::GeneralMap::getNodesFilter",
            [&] { value = sourceValue(m_nodesSource, QStringLiteral("filter")).toInt(); });
    return value;
}

void GeneralMap::setNodesFilter(int newVal)
{
    guarded("kpx::GeneralMap::setNodesFilter", [&] {
        // The value is stored before the mark, so that a load started by the mark reads the new
        // filter; the reverse order could load once more with the old one.
        setSourceValue(m_nodesSource, QStringLiteral("filter"), newVal);
        markForReload(m_nodesSource);
    });
}

// ---------------------------------------------------------------- segments

QString GeneralMap::routeDelete(int routeId)
{
    QString answer = QStringLiteral("KO");
    guarded("kpx::GeneralMap::routeDelete", [&] {
        VivIvodo* model = applicationModel();
        if (projectIsReadOnly())
            return;
        answer = model->deleteSegment(routeId);
        if (answer == QLatin1String("OK")) {
            markForReload(m_routesSource);
            requestLoadForView();
        }
    });
    return answer;
}

QString GeneralMap::routeSaveDrawn()
{
    return routeSaveLinked(0, 0);
}

// Saves the edit line as a new segment and returns its code. The text is empty when the save is
// refused or fails, because newCode is copied to the result only after the write succeeded.
QString GeneralMap::routeSaveLinked(int nodeA, int nodeB)
{
    QString code;
    guarded("kpx::GeneralMap::routeSaveLinked", [&] {
        VivIvodo* model = applicationModel();
        if (projectIsReadOnly())
            return;
        const QVector<QPointF>& points = editLinePoints();
        if (points.size() < 2)
            return;
        QString geometry;
        if (!convPolyline2GeoJsonMultilinestring(points, geometry))
            return;
        QString newCode;
        if (!model->addNewSegmentGeom(geometry, nodeA, nodeB, newCode))
            return;
        code = newCode;
        // One node id other than 0 is enough: 7 and 0 clear the node selection, while 0 and 0, as
        // passed by routeSaveDrawn, keep it.
        if (nodeA != 0 || nodeB != 0) {
            // Runs the nodes call-back, which sets the selected node to 0.
            if (m_nodesSource) {
                SourceLocker locker(m_nodesSource);
                m_nodesSource->clearSelection();
            }
        }
        markForReload(m_routesSource);
        requestLoadForView();
    });
    return code;
}

// Replaces the edit line. The list must not refer to the buffer itself, because the buffer is
// cleared before the points are copied in.
bool GeneralMap::fillLineBuffer(const QVector<QPointF>& points)
{
    editClear(EditLineString);
    for (const QPointF& p : points)
        editAddPoint(EditLineString, p.x(), p.y());
    update();
    return true;
}

// Copies the selected segment's line into the edit buffer, from where routeSaveEdited can write it
// back. The buffer is filled only after the last check, so a refusal keeps what it held.
bool GeneralMap::routeEditDrawn()
{
    bool ok = false;
    guarded("kpx::GeneralMap::routeEditDrawn", [&] {
        VivIvodo* model = applicationModel();
        if (projectIsReadOnly())
            return;
        const std::unique_ptr<geos::geom::MultiLineString> owned = model->getSelectedRouteGeom();
        if (!owned)
            return;
        // Only a one-part segment can be edited: the edit buffer holds one line, and saving it
        // would silently drop the other parts.
        if (owned->getNumGeometries() != 1) {
            qCWarning(lcApp) << "kpx::GeneralMap::routeEditDrawn"
                             << "segment with" << owned->getNumGeometries() << "parts not edited";
            return;
        }
        const auto* line = dynamic_cast<const geos::geom::LineString*>(owned->getGeometryN(0));
        if (!line || line->getNumPoints() < 2)
            return;
        QVector<QPointF> points;
        const auto sequence = line->getCoordinates();
        for (std::size_t i = 0; i < sequence->size(); ++i)
            points << QPointF(sequence->getX(i), sequence->getY(i));
        ok = fillLineBuffer(points);
    });
    return ok;
}

// Writes the edit line over the segment given by getWorkRoute and moves that segment's nodes along
// with it: the first node to the line's first point, the second to its last.
bool GeneralMap::routeSaveEdited()
{
    bool ok = false;
    guarded("kpx::GeneralMap::routeSaveEdited", [&] {
        VivIvodo* model = applicationModel();
        if (projectIsReadOnly())
            return;
        const QVector<QPointF> points = editLinePoints();
        if (points.size() < 2)
            return;
        QString geometry;
        if (!convPolyline2GeoJsonMultilinestring(points, geometry))
            return;
        const int pkid = model->getWorkRoute();
        if (pkid <= 0)
            return;

        // The segment and its end nodes move together or not at all.
        bool written = false;
        {
            // Leaving this block without release() rolls the writes back. The block has to end
            // before refreshSpatialIndex below, which must read the database as it is after the
            // undo.
            SqlSavepoint unit(*model);
            if (!unit.isOpen())
                return;
            written = model->saveSegmentGeom(pkid, geometry);
            int a = 0, b = 0;
            // With a = 12 and b = 0 only node 12 moves, to the first point. When the segment's
            // nodes cannot be read, the written geometry alone counts as success.
            if (written && model->getSegmentNodes(pkid, a, b)) {
                if (a > 0)
                    written =
                        model->moveNode(a, GPoint3d(points.first().x(), points.first().y(), 0)) && written;
                // moveNode is called here even after a failed first move; the trailing && written
                // keeps that failure, so a later success cannot hide it.
                if (b > 0)
                    written =
                        model->moveNode(b, GPoint3d(points.last().x(), points.last().y(), 0)) && written;
            }
            // release() is reached only when the writes above succeeded, and its own failure also
            // counts as a failed save.
            written = written && unit.release();
        }
        if (!written) {
            // The index followed the writes that were rolled back: rebuild it from the database.
            model->refreshSpatialIndex(SurveyCodes::RefreshAll);
        }
        ok = written;
        // The writes already marked the layers, and the index may have changed even when they were
        // undone: show the database as it is.
        markForReload(m_routesSource);
        markForReload(m_nodesSource);
        requestLoadForView();
    });
    return ok;
}

int GeneralMap::getRoutesTheme()
{
    VivIvodo* model = applicationModel();
    return model ? model->themeStore.routeTheme.load() : 0;
}

void GeneralMap::setRoutesTheme(int themeId)
{
    guarded("kpx::GeneralMap::setRoutesTheme", [&] {
        VivIvodo* model = applicationModel();
        if (!model)
            return;
        if (themeId == 0)
            model->themeStore.loadRouteTypes();
        else if (themeId == 1)
            model->themeStore.loadRoutePassability();
        else if (themeId == 2)
            model->themeStore.loadRouteModes();
        markForReload(m_routesSource);
    });
}

int GeneralMap::getRoutesFilter()
{
    int value = 0;
    guarded("kpx::GeneralMap::getRoutesFilter",
            [&] { value = sourceValue(m_routesSource, QStringLiteral("filter")).toInt(); });
    return value;
}

void GeneralMap::setRoutesFilter(int newVal)
{
    guarded("kpx::GeneralMap::setRoutesFilter", [&] {
        setSourceValue(m_routesSource, QStringLiteral("filter"), newVal);
        markForReload(m_routesSource);
    });
}

// ---------------------------------------------------------------- parcels and notes

bool GeneralMap::setParcelList()
{
    bool any = false;
    guarded("kpx::GeneralMap::setParcelList", [&] {
        VivIvodo* model = applicationModel();
        if (!model)
            return;
        // The list is rebuilt from scratch, so ids of an earlier selection cannot remain; with
        // nothing selected it ends empty and the result is false. The ids are copied under the
        // lock because a reload on a load worker can change the selection.
        model->parcelIds.clear();
        if (m_parcelsSource) {
            SourceLocker locker(m_parcelsSource);
            for (int id : m_parcelsSource->selection())
                model->parcelIds.append(id);
        }
        any = !model->parcelIds.isEmpty();
    });
    return any;
}

// Reads the nodes source alone, since setShowAllNotes writes the same value to both sources.
int GeneralMap::getShowAllNotes()
{
    int value = 0;
    guarded("kpx::GeneralMap::getShowAllNotes",
            [&] { value = sourceValue(m_nodesSource, QStringLiteral("notes_mode")).toInt(); });
    return value;
}

void GeneralMap::setShowAllNotes(int newVal)
{
    guarded("kpx::GeneralMap::setShowAllNotes", [&] {
        // Both values are stored before either source is marked, so a reload caused by the first
        // mark cannot find the other source still holding the old mode.
        setSourceValue(m_nodesSource, QStringLiteral("notes_mode"), newVal);
        setSourceValue(m_routesSource, QStringLiteral("notes_mode"), newVal);
        markForReload(m_nodesSource);
        markForReload(m_routesSource);
    });
}

} // namespace kpx
