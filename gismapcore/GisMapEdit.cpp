/*
 * Keeps a buffer of map points for each edit geometry, reads and writes WKT text for some of them,
 * turns vertices into clickable handles and paints the overlays. A change goes to the buffer
 * first; editBufferChanged() or prepareEdit() then rebuilds or drops m_handles, and update() asks
 * for a repaint. Buffers and handles hold map coordinates, which the paint methods convert with
 * toScreen() as they draw. Handles store vertex indexes, so they have to be rebuilt after a buffer
 * change and before the next click uses them.
 */
#include "GisMap.h"

#include "KpxException.h"

#include <QDebug>
#include <QLineF>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QThread>

#include <geos/geom/CoordinateSequence.h>
#include <geos/geom/CoordinateSequenceFactory.h>
#include <geos/geom/LineString.h>

#include <cmath>

namespace kpx {

namespace {

constexpr double kPi = 3.14159265358979323846;

// With no precision given, 'f' writes six decimals and no exponent: 1.5 becomes "1.500000".
// Anything finer than the sixth decimal is lost in the WKT text.
QString number(double v)
{
    return QStringLiteral("%1").arg(v, 0, 'f');
}

QString pair(const QPointF& p)
{
    return number(p.x()) + QLatin1Char(' ') + number(p.y());
}

// "x y" split at every single blank, empty fields kept; a field that is no number reads as 0.
bool readPair(const QString& part, QPointF& point)
{
    const QStringList fields = part.split(QLatin1Char(' '));
    if (fields.size() < 2)
        return false;
    // Fields after the second are ignored, so "1 2 3" gives (1, 2).
    point = QPointF(fields.at(0).toDouble(), fields.at(1).toDouble());
    return true;
}

// The pairs between the first "(" and the first ")" of the text; nothing when either is missing.
QStringList simpleParts(const QString& text)
{
    const int open = text.indexOf(QLatin1Char('('));
    const int close = text.indexOf(QLatin1Char(')'));
    // Empty brackets pass this test, since close is then open + 1. They yield one empty part,
    // which readPair() rejects for having fewer than two fields.
    if (open < 0 || close < 0 || close <= open)
        return QStringList();
    return text.mid(open + 1, close - open - 1).split(QLatin1Char(','));
}

bool penSet(const QPen& pen)
{
    return pen.style() != Qt::NoPen;
}

} // namespace

// --- buffers ---

void GisMap::editBufferChanged(eEditGeomType geomType)
{
    // Handles point into the buffer they were built from: rebuild them with it.
    if (geomType != m_editGeomType)
        return;
    // prepareEdit() throws for box and polar types, so the type is checked before calling it.
    if (m_clickMode == ClickEditVertexes &&
        (geomType == EditLineString || geomType == EditPolygon || geomType == EditPoint)) {
        prepareEdit(geomType);
    } else if (!m_handles.isEmpty()) {
        // This drops, for example, the marker set by find-nearest, which was computed from the old
        // points of the buffer.
        m_handles.clear();
        m_pickedHandle = -1;
    }
}

void GisMap::editAddPoint(eEditGeomType geomType, double x, double y)
{
    const QPointF p(x, y);
    switch (geomType) {
    case EditLineString:
        m_editLine.append(p);
        break;
    case EditPolarMove:
        m_editPolar.append(p);
        break;
    case EditBox:
        // A box has two corners, so a further point replaces the nearer one. With corners (0,0)
        // and (10,10), the point (8,9) is about 12.0 and 2.2 away and replaces the second; on a
        // tie the second is replaced too.
        if (m_editBox.size() >= 2) {
            const double d0 = QLineF(m_editBox.at(0), p).length();
            const double d1 = QLineF(m_editBox.at(1), p).length();
            m_editBox[d0 < d1 ? 0 : 1] = p;
        } else {
            m_editBox.append(p);
        }
        break;
    case EditPolygon:
        m_editPolygon.append(p);
        break;
    case EditPoint:
        // The point geometry is a single position: a new point replaces the old one instead of
        // joining it.
        m_editPoint.clear();
        m_editPoint.append(p);
        break;
    default:
        return;
    }
    editBufferChanged(geomType);
    update();
}

// Only a line stores the point, and z is dropped because the buffers are two-dimensional. For
// other types nothing changes except that a repaint is requested.
void GisMap::editAddPoint3D(eEditGeomType geomType, double x, double y, double z)
{
    Q_UNUSED(z)
    if (geomType == EditLineString) {
        m_editLine.append(QPointF(x, y));
        editBufferChanged(geomType);
    }
    update();
}

// A buffer that is already empty returns before update(), so a repeated clear costs no repaint.
void GisMap::editClear(eEditGeomType geomType)
{
    switch (geomType) {
    case EditLineString:
        if (m_editLine.isEmpty())
            return;
        m_editLine.clear();
        break;
    case EditPolarMove:
        if (m_editPolar.isEmpty())
            return;
        // Distances and angle describe these points and go with them; otherwise the next
        // construction would be painted with the old circles.
        m_editPolar.clear();
        m_editPolarDistances.clear();
        m_editPolarAngle = 0.0;
        break;
    case EditBox:
        if (m_editBox.isEmpty())
            return;
        m_editBox.clear();
        break;
    case EditPolygon:
        if (m_editPolygon.isEmpty())
            return;
        m_editPolygon.clear();
        break;
    case EditPoint:
        if (m_editPoint.isEmpty())
            return;
        m_editPoint.clear();
        break;
    default:
        return;
    }
    editBufferChanged(geomType);
    update();
}

// Removes the last point in buffer order, which is not always the newest one: a vertex inserted at
// a midpoint sits in the middle. Box and polar buffers are left alone.
void GisMap::editUndo(eEditGeomType geomType)
{
    QVector<QPointF>* buffer = nullptr;
    if (geomType == EditLineString)
        buffer = &m_editLine;
    else if (geomType == EditPolygon)
        buffer = &m_editPolygon;
    else if (geomType == EditPoint)
        buffer = &m_editPoint;
    if (!buffer || buffer->isEmpty())
        return;
    buffer->removeLast();
    editBufferChanged(geomType);
    update();
}

int GisMap::editCountVertexes(eEditGeomType geomType)
{
    switch (geomType) {
    case EditLineString:
        return m_editLine.size();
    case EditPolarMove:
        return m_editPolar.size();
    case EditBox:
        return m_editBox.size();
    case EditPolygon:
        return m_editPolygon.size();
    case EditPoint:
        return m_editPoint.size();
    }
    return 0;
}

// The angle is in degrees, as paintEditPolar() reads it, and is stored as given without wrapping.
void GisMap::editSetAngle(eEditGeomType geomType, double angle)
{
    if (geomType != EditPolarMove)
        return;
    m_editPolarAngle = angle;
    update();
}

void GisMap::editSetDist(eEditGeomType geomType, int pointIndex, double distance)
{
    // Distances belong to the points after the first, so index 0 means point 1. With three points,
    // 0 and 1 are accepted and 2 is refused; with no points the limit is -1 and every index is
    // refused.
    if (geomType != EditPolarMove || pointIndex < 0 || pointIndex >= m_editPolar.size() - 1)
        return;
    // Distances may be set in any order. Gaps are filled with zeros, so setting index 1 first
    // gives the list 0.0, distance.
    while (m_editPolarDistances.size() <= pointIndex)
        m_editPolarDistances.append(0.0);
    m_editPolarDistances[pointIndex] = distance;
    update();
}

// Gives the direction from the second polar point to the first as whole degrees from 0 to 359,
// counterclockwise from the x axis. With fewer than two points the result is 0, which is also a
// valid direction.
int GisMap::editSuggestAngle(eEditGeomType geomType)
{
    if (geomType != EditPolarMove || m_editPolar.size() < 2)
        return 0;
    const QPointF p0 = m_editPolar.at(0);
    const QPointF p1 = m_editPolar.at(1);
    // The cast cuts toward zero before the wrap: -89.6 becomes -89 and then 271.
    int degrees = int(std::atan2(p0.y() - p1.y(), p0.x() - p1.x()) * 180.0 / kPi);
    if (degrees < 0)
        degrees += 360;
    return degrees;
}

QString GisMap::editGetKWT(eEditGeomType geomType)
{
    QStringList pairs;
    switch (geomType) {
    case EditLineString:
        if (m_editLine.isEmpty())
            return QString();
        for (const QPointF& p : qAsConst(m_editLine))
            pairs << pair(p);
        return QStringLiteral("LINESTRING(") + pairs.join(QLatin1Char(',')) + QLatin1Char(')');
    case EditBox:
        if (m_editBox.isEmpty())
            return QString();
        // Each corner gets its own brackets, giving "MULTIPOINT((x y),(x y))".
        // editSetKWTUnchecked() therefore reads boxes with a parser of their own instead of
        // simpleParts().
        for (const QPointF& p : qAsConst(m_editBox))
            pairs << QStringLiteral("(%1 %2)").arg(number(p.x()), number(p.y()));
        return QStringLiteral("MULTIPOINT(") + pairs.join(QLatin1Char(',')) + QLatin1Char(')');
    case EditPolygon:
        if (m_editPolygon.isEmpty())
            return QString();
        for (const QPointF& p : qAsConst(m_editPolygon))
            pairs << pair(p);
        return QStringLiteral("POLYGON((") + pairs.join(QLatin1Char(',')) + QStringLiteral("))");
    case EditPoint:
        if (m_editPoint.isEmpty())
            return QString();
        return QStringLiteral("POINT(%1 %2)")
            .arg(number(m_editPoint.first().x()), number(m_editPoint.first().y()));
    default:
        return QString();
    }
}

void GisMap::editSetKWT(eEditGeomType geomType, QString theWKT)
{
    if (!guarded("kpx::GisMap::editSetKWT", [&]() { editSetKWTUnchecked(geomType, theWKT); }))
        update(); // the refused polygon text still emptied its buffer
}

// Replaces the buffer with the points read from the text. The buffer is emptied first and
// unreadable parts are skipped, so text without brackets leaves it empty. The word before the
// bracket is not compared with geomType.
void GisMap::editSetKWTUnchecked(eEditGeomType geomType, const QString& theWKT)
{
    QPointF point;
    switch (geomType) {
    case EditLineString:
        m_editLine.clear();
        for (const QString& part : simpleParts(theWKT)) {
            if (readPair(part, point))
                m_editLine.append(point);
        }
        break;
    case EditBox: {
        m_editBox.clear();
        const int open = theWKT.indexOf(QLatin1Char('('));
        // The last bracket is needed here, because the first ")" only closes the first corner.
        const int close = theWKT.lastIndexOf(QLatin1Char(')'));
        if (open >= 0 && close > open) {
            const QStringList parts = theWKT.mid(open + 1, close - open - 1).split(QLatin1Char(','));
            for (const QString& part : parts) {
                // Takes corners with or without their own brackets. In "MULTIPOINT((0 0),(10 5))"
                // the first part is "(0 0)", so start is 1, to is 4 and inner is "0 0". For a bare
                // "0 0" start is 0 and to is -1, which takes the whole part.
                const int from = part.indexOf(QLatin1Char('('));
                const int start = from < 0 ? 0 : from + 1;
                const int to = part.indexOf(QLatin1Char(')'), start);
                const QString inner = part.mid(start, to < 0 ? -1 : to - start);
                if (readPair(inner, point))
                    m_editBox.append(point);
            }
        }
        break;
    }
    case EditPoint:
        m_editPoint.clear();
        for (const QString& part : simpleParts(theWKT)) {
            if (readPair(part, point)) {
                // Clearing on every readable pair makes the last one win and keeps the buffer at
                // one point.
                m_editPoint.clear();
                m_editPoint.append(point);
            }
        }
        break;
    case EditPolygon:
        m_editPolygon.clear();
        // Has to run before the throw, or handles would remain for vertices that are gone.
        editBufferChanged(geomType);
        throw KpxException(QStringLiteral("Error on %1: not implemented").arg("kpx::GisMap::editSetKWT"));
    default:
        break;
    }
    editBufferChanged(geomType);
    update();
}

// --- vertex handles ---

void GisMap::prepareEdit(eEditGeomType geomType)
{
    // These three members change before the type is checked, so they keep their new values even
    // when the default branch throws. Callers that must not lose the current handles have to check
    // the type first.
    m_editGeomType = geomType;
    m_handles.clear();
    m_pickedHandle = -1;
    const bool editing = m_clickMode == ClickEditVertexes;
    switch (geomType) {
    case EditLineString:
    case EditPolygon: {
        // Outside vertex editing, as in find-nearest, the call only sets the type and clears the
        // handles.
        if (!editing)
            break;
        const QVector<QPointF>& v = geomType == EditLineString ? m_editLine : m_editPolygon;
        // Kind 0 is a vertex; kind 1 is the midpoint of an edge and carries the index of the
        // vertex where that edge starts. Vertices A, B, C give A(0), B(1), AB(0), C(2), BC(1).
        // editVertexClick() takes the first handle in reach, so this order decides between
        // overlapping ones.
        for (int i = 0; i < v.size(); ++i) {
            m_handles.append(EditHandle{v.at(i), i, 0});
            if (i >= 1)
                m_handles.append(EditHandle{(v.at(i - 1) + v.at(i)) / 2.0, i - 1, 1});
        }
        // The ring is closed by an edge from the last vertex to the first, which needs a midpoint
        // too. Its index is that of the last vertex.
        if (geomType == EditPolygon && !v.isEmpty())
            m_handles.append(EditHandle{(v.last() + v.first()) / 2.0, v.size() - 1, 1});
        break;
    }
    case EditPoint:
        if (!editing)
            break;
        for (int i = 0; i < m_editPoint.size(); ++i)
            m_handles.append(EditHandle{m_editPoint.at(i), i, 0});
        // A single point is picked at once, so the next click elsewhere moves it without a picking
        // click first.
        if (m_editPoint.size() == 1)
            m_pickedHandle = 0;
        break;
    default:
        throw KpxException(QStringLiteral("Error on %1: not implemented").arg("kpx::GisMap::prepareEdit"));
    }
    update();
}

// Works in two clicks: the first picks a handle, the second puts it at a free spot. If the second
// click hits a handle instead, even another one, it only drops the pick.
void GisMap::editVertexClick(const QPointF& mapPoint)
{
    const double tolerance = selectionTolerance();
    int found = -1;
    for (int i = 0; i < m_handles.size(); ++i) {
        if (QLineF(m_handles.at(i).position, mapPoint).length() < tolerance) {
            found = i;
            break;
        }
    }
    // Without a valid pick the click can only pick; a miss changes nothing.
    if (m_pickedHandle < 0 || m_pickedHandle >= m_handles.size()) {
        m_pickedHandle = -1;
        if (found >= 0) {
            m_pickedHandle = found;
            update();
        }
        return;
    }
    if (found >= 0) {
        m_pickedHandle = -1;
        update();
        return;
    }
    QVector<QPointF>* buffer = nullptr;
    if (m_editGeomType == EditLineString)
        buffer = &m_editLine;
    else if (m_editGeomType == EditPolygon)
        buffer = &m_editPolygon;
    else if (m_editGeomType == EditPoint)
        buffer = &m_editPoint;
    if (!buffer)
        return;
    QPointF point = mapPoint;
    adjustEditPoint(point);
    const EditHandle handle = m_handles.at(m_pickedHandle);
    const int k = handle.vertexIndex;
    if (handle.kind == 1) {
        // The new vertex goes right behind the start of its edge. For the closing edge of a
        // triangle k is 2, so insert(3) appends it.
        if (k >= 0 && k < buffer->size())
            buffer->insert(k + 1, point);
    } else if (k >= 0 && k < buffer->size()) {
        (*buffer)[k] = point;
    }
    // Positions and indexes are stale after the change. The rebuild also clears the pick for lines
    // and polygons, while a single point is picked again and can be moved by click after click.
    prepareEdit(eEditGeomType(m_editGeomType));
}

// --- overlays ---

void GisMap::paintHandles(QPainter* painter)
{
    if (m_handles.isEmpty())
        return;
    painter->setPen(QColor(QStringLiteral("black")));
    for (int i = 0; i < m_handles.size(); ++i) {
        const EditHandle& handle = m_handles.at(i);
        const QPointF p = toScreen(handle.position);
        // Tested before the kind, so a picked midpoint shows red as well.
        if (i == m_pickedHandle) {
            painter->setBrush(QColor(QStringLiteral("red")));
            painter->drawEllipse(p, 4, 4);
        } else if (handle.kind == 1) {
            painter->setBrush(QColor(QStringLiteral("orange")));
            painter->drawEllipse(p, 6, 6);
        } else {
            painter->setBrush(QColor(QStringLiteral("yellow")));
            painter->drawEllipse(p, 10, 10);
        }
    }
}

void GisMap::paintEditLine(QPainter* painter)
{
    QPainterPath path;
    // Handles already show the vertices, so the style's markers are drawn only when there are
    // none.
    const bool markers = m_handles.isEmpty() && penSet(m_lineStyle.penVertexes);
    if (markers) {
        painter->setBrush(m_lineStyle.brushVertexes);
        painter->setPen(m_lineStyle.penVertexes);
    }
    for (int i = 0; i < m_editLine.size(); ++i) {
        const QPointF p = toScreen(m_editLine.at(i));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
        if (markers)
            paintVertexMarker(painter, m_lineStyle, p);
    }
    // Set again after the loop because the markers may have changed brush and pen. The path is
    // drawn after the markers and so lies over them.
    painter->setBrush(m_lineStyle.brush);
    painter->setPen(m_lineStyle.pen);
    painter->drawPath(path);
    paintHandles(painter);

    // GEOS refuses a line string of one point, so there is no length to measure below two.
    if (m_editLine.size() < 2)
        return;
    std::vector<geos::geom::Coordinate> points;
    points.reserve(std::size_t(m_editLine.size()));
    for (const QPointF& p : qAsConst(m_editLine))
        points.emplace_back(p.x(), p.y());
    // The line is built in map coordinates and then reprojected in place, so getLength() measures
    // in the units of the target projection. If that fails, the scale bar keeps its previous text.
    std::unique_ptr<geos::geom::LineString> line =
        m_factory->createLineString(m_factory->getCoordinateSequenceFactory()->create(std::move(points), 2));
    const ProjDef source = m_view.mapProjection();
    const ProjDef* utm = m_proj.getProjection(32632);
    if (!m_proj.project(&source, utm, *line))
        return;
    const QString text = QStringLiteral("Lunghezza: %1").arg(line->getLength(), 0, 'f', 2);
    ScaleBar* bar = m_scaleBar.get();
    // Painting may run on another thread than the one this object lives in. The call is then
    // queued for the bar's thread, with the text captured by value because this method has
    // returned by the time it runs.
    if (QThread::currentThread() == thread())
        bar->setTexts(text, QString());
    else
        QMetaObject::invokeMethod(
            bar, [bar, text]() { bar->setTexts(text, QString()); }, Qt::QueuedConnection);
}

// Needs at least one polar point, since the first is read without a check.
void GisMap::paintEditPolar(QPainter* painter)
{
    const double resolution = m_view.resolution();
    painter->setBrush(m_constructionStyle.brush);
    painter->setPen(m_constructionStyle.pen);
    const QPointF p0 = toScreen(m_editPolar.at(0));
    for (int k = 1; k < m_editPolar.size(); ++k)
        painter->drawLine(p0, toScreen(m_editPolar.at(k)));
    // Draws circles around at most three points after the first, each where a distance has been
    // set. Dividing by the resolution turns map units into pixels: a distance of 50 at resolution
    // 2 gives a radius of 25.
    for (int k = 1; k <= 3; ++k) {
        if (k < m_editPolar.size() && k - 1 < m_editPolarDistances.size()) {
            const double r = m_editPolarDistances.at(k - 1) / resolution;
            painter->drawEllipse(toScreen(m_editPolar.at(k)), r, r);
        }
    }
    if (m_editPolar.size() == 2 && !m_editPolarDistances.isEmpty()) {
        const double a = m_editPolarAngle * kPi / 180.0;
        const double d = m_editPolarDistances.at(0);
        // The target is reached from the second point. From (5,5), an angle of 90 and a distance
        // of 10 give (5,15). An angle from editSuggestAngle() thus points back toward the first
        // point.
        const QPointF target = m_editPolar.at(1) + QPointF(std::cos(a) * d, std::sin(a) * d);
        painter->setBrush(m_lineStyle.brushVertexes);
        painter->setPen(m_lineStyle.penVertexes);
        painter->drawEllipse(toScreen(target), 5, 5);
    }
}

void GisMap::paintEditBox(QPainter* painter)
{
    if (m_editBox.size() >= 2) {
        painter->setBrush(m_lineStyle.brush);
        painter->setPen(m_lineStyle.pen);
        // The corners may lie in any order, and normalized() turns a negative width or height into
        // a positive one.
        painter->drawRect(QRectF(toScreen(m_editBox.first()), toScreen(m_editBox.last())).normalized());
    }
    painter->setBrush(m_lineStyle.brushVertexes);
    painter->setPen(m_lineStyle.penVertexes);
    for (const QPointF& corner : qAsConst(m_editBox))
        painter->drawEllipse(toScreen(corner), 6, 6);
}

void GisMap::paintEditPolygon(QPainter* painter)
{
    QPolygonF screen;
    for (const QPointF& p : qAsConst(m_editPolygon))
        screen << toScreen(p);
    if (screen.size() >= 3) {
        painter->setBrush(m_fillStyle.brush);
        painter->setPen(m_fillStyle.pen);
        painter->drawPolygon(screen);
    }
    const bool markers = m_handles.isEmpty() && penSet(m_lineStyle.penVertexes);
    if (markers) {
        painter->setBrush(m_lineStyle.brushVertexes);
        painter->setPen(m_lineStyle.penVertexes);
        for (const QPointF& p : qAsConst(screen))
            paintVertexMarker(painter, m_lineStyle, p);
    }
    // The polyline leaves out the edge from last to first, so from three points on that edge is
    // drawn only with the fill style's pen. Two points show as a plain line.
    if (screen.size() >= 2) {
        painter->setBrush(m_lineStyle.brush);
        painter->setPen(m_lineStyle.pen);
        painter->drawPolyline(screen);
    }
    paintHandles(painter);
}

void GisMap::paintEditPoint(QPainter* painter)
{
    if (m_handles.isEmpty() && penSet(m_lineStyle.penVertexes)) {
        painter->setBrush(m_lineStyle.brushVertexes);
        painter->setPen(m_lineStyle.penVertexes);
        for (const QPointF& p : qAsConst(m_editPoint))
            paintVertexMarker(painter, m_lineStyle, toScreen(p));
    }
    paintHandles(painter);
}

} // namespace kpx
