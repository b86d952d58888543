/*
 * Turns mouse, wheel, touch and key events into view changes, selections and edits. A drag, wheel
 * turn or pinch only collects an offset or zoom steps while m_gesture is set; the view itself
 * changes when the gesture ends, by release, lifted finger or wheel timer. Without a gesture, a
 * release or tap goes to handleClick(), which acts by the mode chosen in setClickMode(). Code that
 * ends a gesture has to copy the collected values before resetGesture() clears them.
 */
#include "GisMap.h"

#include "KpxException.h"
#include "MapLog.h"
#include "Source.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <geos/geom/CoordinateSequence.h>
#include <geos/geom/CoordinateSequenceFactory.h>
#include <geos/geom/LineString.h>
#include <geos/geom/Point.h>
#include <geos/linearref/LengthIndexedLine.h>

#include <cmath>

namespace kpx {

namespace {

// Rounds halves toward positive infinity.
int roundHalfUp(double v)
{
    return int(std::floor(v + 0.5));
}

bool editTypeSupportsVertexes(int geomType)
{
    return geomType == GisMap::EditLineString || geomType == GisMap::EditPolygon ||
           geomType == GisMap::EditPoint;
}

} // namespace

// --- QML operations ---

void GisMap::setClickMode(eClickMode mode, eEditGeomType geomType)
{
    // Vertex editing knows lines, polygons and points; find-nearest knows lines only. Anything else is
    // refused here, so a later click cannot fail inside the event loop.
    if ((mode == ClickEditVertexes && !editTypeSupportsVertexes(geomType)) ||
        (mode == ClickFindNearest && geomType != EditLineString)) {
        qCWarning(lcMap) << "kpx::GisMap::setClickMode: click mode" << int(mode)
                         << "does not support edit type" << int(geomType);
        // A refused call leaves the mode, edit type and handles as they were.
        return;
    }
    // Must be set before prepareEdit(), which reads it to decide whether to build handles.
    m_clickMode = mode;
    if (mode == ClickEditVertexes || mode == ClickFindNearest) {
        prepareEdit(geomType);
        return;
    }
    // Select, notify and box drawing fall through here and keep the previous edit type.
    if (mode == ClickDrawPoint)
        m_editGeomType = EditPoint;
    else if (mode == ClickDrawLineString)
        m_editGeomType = EditLineString;
    else if (mode == ClickDrawPolygon)
        m_editGeomType = EditPolygon;
    m_handles.clear();
    m_pickedHandle = -1;
    update();
}

void GisMap::setClickMode(eClickMode mode)
{
    // The line type is accepted by both checks, so this form is not refused for any mode.
    setClickMode(mode, EditLineString);
}

void GisMap::setSelectionRadius(double radiusPixels)
{
    m_selectionRadius = radiusPixels;
}

void GisMap::setSelectionMode(eSelectionMode mode)
{
    m_selectionMode = mode;
}

GisMap::eSelectionMode GisMap::getSelectionMode()
{
    return m_selectionMode;
}

void GisMap::clearSelection()
{
    if (m_sources.clearSelection() > 0)
        update();
}

void GisMap::clearSelection(QString sourceName)
{
    Source* source = m_sources.getSource(sourceName);
    if (!source)
        return;
    // A worker may hold the source; the selection changes under the selection lock word.
    int cleared = 0;
    {
        // The inner block ends the locker before the repaint is requested.
        SourceLocker locker(source, Source::LockSelection);
        cleared = source->clearSelection();
    }
    if (cleared > 0)
        update();
}

// --- clicks ---

void GisMap::handleClick(double x, double y)
{
    const QPointF map = toMap(QPointF(x, y));
    switch (m_clickMode) {
    case ClickSelect:
        m_sources.selectAt(map.x(), map.y(), selectionTolerance(), m_selectionMode == SelectionReplace,
                           m_selectionMode == SelectionSingle);
        update();
        break;
    case ClickNotify:
        emit clickedOnPoint(map.x(), map.y());
        break;
    case ClickEditVertexes:
        editVertexClick(map);
        break;
    case ClickFindNearest:
        clickFindNearest(map);
        break;
    case ClickDrawLineString:
    case ClickDrawBox: {
        QPointF point = map;
        adjustEditPoint(point);
        editAddPoint(m_clickMode == ClickDrawBox ? EditBox : EditLineString, point.x(), point.y());
        break;
    }
    case ClickDrawPolygon: {
        QPointF point = map;
        adjustEditPoint(point);
        editAddPoint(EditPolygon, point.x(), point.y());
        break;
    }
    case ClickDrawPoint: {
        QPointF point = map;
        adjustEditPoint(point);
        editAddPoint(EditPoint, point.x(), point.y());
        break;
    }
    }
}

// Marks the spot on the edit line that is closest to the click. setClickMode() lets only lines
// into this mode, so the throw guards against the edit type being changed later.
void GisMap::clickFindNearest(const QPointF& mapPoint)
{
    if (m_editGeomType != EditLineString)
        throw KpxException(
            QStringLiteral("Error on %1: not implemented").arg("kpx::GisMap::clickFindNearest"));
    if (m_editLine.size() < 2)
        return;
    m_handles.clear();
    m_pickedHandle = -1;
    std::vector<geos::geom::Coordinate> points;
    points.reserve(std::size_t(m_editLine.size()));
    for (const QPointF& p : qAsConst(m_editLine))
        points.emplace_back(p.x(), p.y());
    std::unique_ptr<geos::geom::LineString> line =
        m_factory->createLineString(m_factory->getCoordinateSequenceFactory()->create(std::move(points), 2));
    geos::linearref::LengthIndexedLine indexed(line.get());
    // The index is the length along the line. For (0,0), (10,0), (10,10) and a click at (12,4) it
    // is 14, and extractPoint() turns that into (10,4).
    const double at = indexed.indexOf(geos::geom::Coordinate(mapPoint.x(), mapPoint.y()));
    const geos::geom::Coordinate nearest = indexed.extractPoint(at);
    // Serves only as a marker: the index 0 does not name a vertex, and this mode does not call
    // editVertexClick().
    m_handles.append(EditHandle{QPointF(nearest.x, nearest.y), 0, 0});
    update();
}

// --- gesture state ---

void GisMap::resetGesture()
{
    m_gesture = false;
    m_screenDrag = QPointF();
    m_mapDrag = QPointF();
    m_pendingZoom = 0;
    m_wheelTimer.stop();
}

void GisMap::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_mouseDown = true;
        m_anchor = event->localPos();
        event->accept();
    }
}

void GisMap::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_mouseDown)
        return;
    const QPointF pos = event->localPos();
    if (!m_gesture) {
        m_gesture = true;
        m_screenDrag = QPointF();
    }
    // Measured from the press position and not from the last move, so each event replaces the
    // offset and nothing adds up.
    m_screenDrag = pos - m_anchor;
    update();
    m_mapDrag = toMap(pos) - toMap(m_anchor);
}

void GisMap::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        m_mouseDown = false;
    // Any move with the left button down has set m_gesture, so the release then pans and does not
    // count as a click.
    if (m_gesture) {
        const QPointF offset = m_mapDrag;
        resetGesture();
        m_view.pan(offset.x(), offset.y());
        update();
        return;
    }
    // Clicks are rounded to whole pixels before they are converted to map coordinates.
    const QPointF pos(std::round(event->localPos().x()), std::round(event->localPos().y()));
    guarded("kpx::GisMap::mouseReleaseEvent", [&]() {
        if (event->button() == Qt::LeftButton) {
            handleClick(pos.x(), pos.y());
        } else if (event->button() == Qt::RightButton) {
            switch (m_clickMode) {
            case ClickSelect:
                clearSelection();
                break;
            case ClickNotify:
            case ClickDrawLineString:
            case ClickDrawBox:
            case ClickDrawPolygon:
            case ClickDrawPoint: {
                const QPointF map = toMap(pos);
                emit optionsOnPoint(map.x(), map.y());
                break;
            }
            // A right click does nothing in these two modes.
            case ClickEditVertexes:
            case ClickFindNearest:
                break;
            }
        }
    });
}

// Adds up wheel steps and leaves the zoom to wheelTimeout(). The anchor follows each event, so the
// zoom centres on the last pointer position.
void GisMap::wheelEvent(QWheelEvent* event)
{
    m_anchor = event->position();
    bool stepped = false;
    double stepValue = 0.0;
    if (!event->pixelDelta().isNull()) {
        // Devices that report pixels count 50 of them as one step.
        stepValue = event->pixelDelta().y() / 50.0;
        stepped = true;
    } else {
        // angleDelta() comes in eighths of a degree. A usual notch of 120 gives 15 degrees and one
        // step; 40 gives 5 degrees, which rounds to no step.
        const int degX = roundHalfUp(event->angleDelta().x() / 8.0);
        const int degY = roundHalfUp(event->angleDelta().y() / 8.0);
        if (degX != 0 || degY != 0) {
            stepValue = degY / 15.0;
            stepped = true;
        }
    }
    if (stepped) {
        m_gesture = true;
        int pending = m_pendingZoom + roundHalfUp(stepValue);
        // Clamped through a local int, which the call changes in place, so the stored sum stays
        // within what the view allows.
        m_view.clampZoomSteps(pending);
        m_pendingZoom = pending;
        // Each step restarts the wait, so a quick series of notches ends in a single zoom half a
        // second after the last.
        m_wheelTimer.start(500);
    }
    update();
    event->accept();
}

void GisMap::wheelTimeout()
{
    if (!m_gesture)
        return;
    const int steps = m_pendingZoom;
    const QPointF anchor = m_anchor;
    resetGesture();
    guarded("kpx::GisMap::wheelTimeout", [&]() { m_view.zoomAt(steps, anchor); });
    update();
}

void GisMap::touchEvent(QTouchEvent* event)
{
    event->accept();
    const QList<QTouchEvent::TouchPoint>& points = event->touchPoints();
    const Qt::TouchPointStates states = event->touchPointStates();
    QEvent::Type type = event->type();
    // A second finger going down or one finger lifting arrives as TouchUpdate. It is treated as a
    // new begin or an end, with release taking precedence if both occur. A new begin drops a pan
    // already under way, so the pinch starts clean of it.
    if (type == QEvent::TouchUpdate) {
        if (states & Qt::TouchPointReleased)
            type = QEvent::TouchEnd;
        else if (states & Qt::TouchPointPressed)
            type = QEvent::TouchBegin;
    }
    switch (type) {
    case QEvent::TouchBegin:
        // Only a real TouchBegin clears the flag; a finger added later must not.
        if (event->type() == QEvent::TouchBegin)
            m_touchHandled = false;
        resetGesture();
        if (!points.isEmpty()) {
            m_anchor = points.first().pos();
            m_mouseDown = true;
        }
        break;
    case QEvent::TouchUpdate:
        touchUpdate(event);
        break;
    case QEvent::TouchEnd: {
        // A finger still down after the other one lifts no longer drags, because touchUpdate()
        // checks this flag for single touches.
        m_mouseDown = false;
        if (m_gesture) {
            const int steps = m_pendingZoom;
            const QPointF offset = m_mapDrag;
            const QPointF anchor = m_anchor;
            resetGesture();
            guarded("kpx::GisMap::touchEvent", [&]() {
                // Steps win over the drag, so one gesture either zooms or pans.
                if (steps != 0)
                    m_view.zoomAt(steps, anchor);
                else
                    m_view.pan(offset.x(), offset.y());
            });
            update();
        } else if (!points.isEmpty() && !m_touchHandled) {
            const QPointF pos = points.first().pos();
            guarded("kpx::GisMap::touchEvent", [&]() { handleClick(pos.x(), pos.y()); });
        }
        // Fingers lifted one by one end the gesture (or tap) with the first one; the last one lifted
        // must not tap again where a pinch ended.
        m_touchHandled = event->type() != QEvent::TouchEnd;
        break;
    }
    case QEvent::TouchCancel:
        m_mouseDown = false;
        m_touchHandled = false;
        resetGesture();
        update();
        break;
    default:
        break;
    }
}

void GisMap::touchUpdate(QTouchEvent* event)
{
    const QList<QTouchEvent::TouchPoint>& points = event->touchPoints();
    if (points.size() == 2) {
        const QPointF s0 = points.at(0).startPos();
        const QPointF s1 = points.at(1).startPos();
        const double startDistance = QLineF(s0, s1).length();
        // Two fingers that started on one spot give no ratio.
        if (startDistance <= 0.0)
            return;
        // The midpoint of the starting positions stays fixed while the fingers move, so the zoom
        // centre does not wander.
        m_anchor = (s0 + s1) / 2.0;
        if (!m_gesture) {
            m_gesture = true;
            m_pendingZoom = 0;
        }
        const double r = QLineF(points.at(0).pos(), points.at(1).pos()).length() / startDistance;
        int steps = 0;
        // Steps come from the ratio to the starting distance and replace the earlier value. From
        // 100 to 250 pixels r is 2.5, giving 2 steps; from 200 to 100 it is 0.5, giving -1. A
        // ratio of 1.4 still gives 0.
        if (r >= 1.0)
            steps = int(std::floor(r - 1.0 + 0.5));
        else if (r > 0.0)
            steps = -int(std::floor(1.0 / r - 1.0 + 0.5));
        else
            steps = -m_view.zoom();
        m_view.clampZoomSteps(steps);
        m_pendingZoom = steps;
        update();
    } else if (points.size() == 1 && m_mouseDown) {
        const QPointF pos = points.first().pos();
        if (std::fabs(pos.x() - m_anchor.x()) >= 1.0 && std::fabs(pos.y() - m_anchor.y()) >= 1.0) {
            m_gesture = true;
            m_screenDrag = pos - m_anchor;
            update();
            m_mapDrag = toMap(pos) - toMap(m_anchor);
        }
    }
}

void GisMap::keyPressEvent(QKeyEvent* event)
{
    qCDebug(lcMap) << "Key c++";
    if (event->key() == Qt::Key_Space) {
        // Changed before the signal is sent, so receivers read the new value.
        m_basemapMask = !m_basemapMask;
        update();
        emit basemapMaskChanged();
        event->accept();
        return;
    }
    // Other keys are passed on, so a parent item can handle them.
    event->ignore();
}

} // namespace kpx
