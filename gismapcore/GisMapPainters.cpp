/*
 * Turns points, lines, polygons and raster tiles into QPainter calls in screen pixels, with
 * toScreen doing the projection from map coordinates. The painters set the pens and brushes they
 * need and leave them set, so a caller must not count on its own surviving. Lines and polygons
 * share m_screenPoints as a scratch buffer, whose content lasts only until the next line or ring
 * is projected. The raster painter also relies on the source's stored search result, which it
 * clears when done.
 */
#include "GisMap.h"

#include "Feature.h"
#include "FeatureRaster.h"
#include "Layer.h"
#include "Source.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <geos/geom/CoordinateSequence.h>
#include <geos/geom/LineString.h>
#include <geos/geom/LinearRing.h>
#include <geos/geom/Point.h>
#include <geos/geom/Polygon.h>

#include <cmath>

namespace kpx {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Rotations up to one step of single precision count as none.
const double kNoRotation = std::pow(2.0, -23);
// Side of the head on point arrows, in pixels; line arrows take theirs from the style's
// arrowHeadLen.
constexpr double kArrowHead = 15.0;

bool penSet(const QPen& pen)
{
    return pen.style() != Qt::NoPen;
}

bool brushSet(const QBrush& brush)
{
    return brush.style() != Qt::NoBrush;
}

// Triangle with its tip at q pointing along the screen direction a (radians, counter-clockwise, y up).
QPolygonF arrowHead(const QPointF& q, double a, double h)
{
    // The head is equilateral with side h. For a = 0 and h = 15 the other two corners lie about 13
    // pixels left of the tip, 7.5 above and 7.5 below it.
    QPolygonF head;
    head << q << QPointF(q.x() - std::sin(a + kPi - kPi / 3) * h, q.y() - std::cos(a + kPi - kPi / 3) * h)
         << QPointF(q.x() - std::sin(a + kPi / 3) * h, q.y() - std::cos(a + kPi / 3) * h);
    return head;
}

// Writes value only on success, so a caller can preset a default and ignore the result, as
// paintPoint does for the arrow length.
bool valueAt(const Feature* feature, int index, double& value)
{
    if (!feature || index < 0 || index >= feature->values.size())
        return false;
    const QVariant& v = feature->values.at(index);
    if (v.isNull())
        return false;
    value = v.toDouble();
    return true;
}

} // namespace

void GisMap::paintVertexMarker(QPainter* painter, const VectorStyle& style, const QPointF& screen)
{
    // The size is a radius, so 3 draws a circle 6 pixels wide; 1 is drawn as a single point
    // instead.
    if (style.pointSizeVertexes == 1)
        painter->drawPoint(screen);
    else
        painter->drawEllipse(screen, style.pointSizeVertexes, style.pointSizeVertexes);
}

double GisMap::pointRotation(const VectorStyle& style, const Feature* feature) const
{
    double rotation = 0.0;
    // A value in the feature's own field goes before the style's fixed rotation.
    if (valueAt(feature, style.pointArrowRotationField, rotation))
        return rotation;
    return style.pointArrowRotation;
}

void GisMap::paintPoint(QPainter* painter, const VectorStyle& style, const geos::geom::Point* point,
                        const Feature* feature)
{
    if (!point || point->isEmpty())
        return;
    painter->setBrush(style.brush);
    painter->setPen(style.pen);
    const double x = point->getX();
    const double y = point->getY();
    const QPointF p = toScreen(x, y);
    double rotation = 0.0;
    const bool needsRotation =
        !style.mapIcon.isNull() || penSet(style.penArrow) || brushSet(style.brushArrow);
    if (needsRotation)
        rotation = pointRotation(style, feature);

    if (style.mapIcon.isNull()) {
        // Half the width of the symbol: 4 gives a square or circle 8 pixels wide.
        const int size = style.pointSize;
        if (size == 1)
            painter->drawPoint(p);
        else if (style.shapeType != 0)
            painter->drawRect(QRectF(p.x() - size, p.y() - size, 2.0 * size, 2.0 * size));
        else
            painter->drawEllipse(p, size, size);
    } else {
        // The anchor is the spot inside the icon that must land on the point. Moving the origin to
        // the point before rotating makes the icon turn about that spot and not about its corner.
        const QPointF anchor(style.mapIconAnchorX, style.mapIconAnchorY);
        if (std::fabs(rotation) > kNoRotation) {
            painter->save();
            painter->translate(p);
            painter->rotate(rotation > 360 ? rotation - 360 : rotation);
            painter->drawPixmap(QPointF(-anchor.x(), -anchor.y()), style.mapIcon);
            painter->restore();
        } else {
            painter->drawPixmap(p - anchor, style.mapIcon);
        }
    }

    if (!penSet(style.penArrow) && !brushSet(style.brushArrow))
        return;
    double length = style.pointArrowLength;
    // Without a usable field value the style's length stays in place.
    valueAt(feature, style.pointArrowLengthField, length);
    // The arrow's end is computed in map coordinates, so a pixel length is converted first: 20
    // pixels at resolution 0.5 are 10 map units.
    if (style.pointArrowLengthIsInPx)
        length *= m_view.resolution();
    // Changes a bearing, clockwise from the map's y axis, into an angle counter-clockwise from the
    // x axis: 0 becomes 90 and 90 becomes 360.
    double degrees = 450.0 - rotation;
    if (degrees > 360.0)
        degrees -= 360.0;
    const double a = degrees * kPi / 180.0;
    const QPointF end = toScreen(x + std::cos(a) * length, y + std::sin(a) * length);
    painter->setPen(style.penArrow);
    painter->drawLine(p, end);
    // The shaft follows the view's rotation through the transform; the head must turn with it too.
    const double screenAngle = a - m_view.rotation() * kPi / 180.0;
    painter->setBrush(style.brushArrow);
    painter->drawPolygon(arrowHead(end, screenAngle, kArrowHead));
}

void GisMap::paintLineString(QPainter* painter, const VectorStyle& style, const geos::geom::LineString* line)
{
    if (!line)
        return;
    const geos::geom::CoordinateSequence* coords = line->getCoordinatesRO();
    const int n = int(coords->getSize());
    if (n == 0)
        return;
    // Arrows belong to segments, so a line with a single coordinate has none.
    const bool arrows = n >= 2 && (penSet(style.penArrow) || brushSet(style.brushArrow));
    QPolygonF& points = m_screenPoints;
    points.resize(n);
    for (int i = 0; i < n; ++i) {
        const geos::geom::Coordinate& c = coords->getAt(std::size_t(i));
        points[i] = toScreen(c.x, c.y);
    }
    if (penSet(style.penVertexes)) {
        painter->setBrush(style.brushVertexes);
        painter->setPen(style.penVertexes);
        // With arrows on, the end vertex gets no marker: of four points, the first three are
        // marked.
        const int last = arrows ? n - 1 : n;
        for (int i = 0; i < last; ++i)
            paintVertexMarker(painter, style, points.at(i));
    }
    painter->setBrush(Qt::NoBrush);
    // An open path without fill is drawn as a polyline: same pixels, less work.
    if (penSet(style.penEl)) {
        // The same points are stroked up to three times, penEl below, pen over it and penIl on
        // top, so a wider lower pen shows as an edge along the line.
        painter->setPen(style.penEl);
        painter->drawPolyline(points);
    }
    painter->setPen(style.pen);
    painter->drawPolyline(points);
    if (penSet(style.penIl)) {
        painter->setPen(style.penIl);
        painter->drawPolyline(points);
    }
    if (arrows)
        paintArrows(painter, style, points);
}

void GisMap::paintArrows(QPainter* painter, const VectorStyle& style, const QPolygonF& points)
{
    painter->setBrush(style.brushArrow);
    painter->setPen(style.penArrow);
    const double h = style.arrowHeadLen;
    for (int i = 0; i + 1 < points.size(); ++i) {
        const QPointF s = points.at(i);
        const QPointF t = points.at(i + 1);
        // Screen y grows downwards, so it is negated to get the counter-clockwise angle arrowHead
        // expects: from (0,0) to (10,-10) is 45 degrees.
        const double a = std::atan2(-(t.y() - s.y()), t.x() - s.x());
        // Bit 1 puts a head at the start of each segment, bit 2 at its middle and bit 4 at its
        // end, so 5 gives both ends. The heads all point from s to t.
        if (style.arrowFlags & 1)
            painter->drawPolygon(arrowHead(s, a, h));
        if (style.arrowFlags & 2)
            painter->drawPolygon(arrowHead((s + t) / 2.0, a, h));
        if (style.arrowFlags & 4)
            painter->drawPolygon(arrowHead(t, a, h));
    }
}

void GisMap::paintPolygon(QPainter* painter, const VectorStyle& style, const geos::geom::Polygon* polygon)
{
    if (!polygon || polygon->isEmpty())
        return;
    const bool markers = penSet(style.penVertexes);
    // Set before the rings are walked, because the markers are drawn during that walk. The fill
    // and outline come afterwards and lie over them.
    painter->setBrush(style.brushVertexes);
    painter->setPen(style.penVertexes);
    QPainterPath& path = m_screenPath; // odd-even fill: holes stay empty
    path.clear();
    auto addRing = [&](const geos::geom::LineString* ring) {
        const geos::geom::CoordinateSequence* coords = ring->getCoordinatesRO();
        const int n = int(coords->getSize());
        if (n == 0)
            return;
        QPolygonF& points = m_screenPoints;
        points.resize(n);
        for (int i = 0; i < n; ++i) {
            const geos::geom::Coordinate& c = coords->getAt(std::size_t(i));
            points[i] = toScreen(c.x, c.y);
            if (markers)
                paintVertexMarker(painter, style, points.at(i));
        }
        // The path takes its own copy of the coordinates, so the next ring can overwrite the
        // shared buffer.
        path.addPolygon(points);
        path.closeSubpath();
    };
    addRing(polygon->getExteriorRing());
    for (std::size_t i = 0; i < polygon->getNumInteriorRing(); ++i)
        addRing(polygon->getInteriorRingN(i));
    painter->setBrush(style.brush);
    painter->setPen(style.pen);
    painter->drawPath(path);
}

void GisMap::paintRasterLayer(QPainter* painter, Layer* layer)
{
    painter->setPen(QColor(QStringLiteral("blue")));
    painter->setBrush(Qt::NoBrush);
    Source* source = layer->source();
    // The ids are kept in the source itself, so the caller must hold the source's lock until they
    // are cleared at the end.
    source->search(m_view.envelope(), layer);
    const QVector<int>& ids = source->searchResult();
    for (int id : ids) {
        FeatureRaster* tile = source->getFeatureRasterById(id);
        // An empty pixmap must not get through: its width and height are divisors below.
        if (!tile || !tile->isLoaded() || !tile->pixmap() || tile->pixmap()->isNull())
            continue;
        const auto* polygon = dynamic_cast<const geos::geom::Polygon*>(tile->geometry);
        if (!polygon)
            continue;
        const geos::geom::CoordinateSequence* ring = polygon->getExteriorRing()->getCoordinatesRO();
        // A closed ring of four corners has five coordinates, the last repeating the first.
        if (ring->getSize() < 5)
            continue;
        QPointF p[4];
        for (int i = 0; i < 4; ++i) {
            const geos::geom::Coordinate& c = ring->getAt(std::size_t(i));
            p[i] = toScreen(c.x, c.y);
        }
        const QPixmap& image = *tile->pixmap();
        // The edge from corner 0 to 3 gives the tile's width and that from 0 to 1 its height,
        // while the image's top left lands on corner 1. The ring is thus taken to start at the
        // bottom left and go up first. A 256 pixel image on a 512 pixel edge is scaled by 2.
        const QLineF across(p[0], p[3]);
        const QLineF down(p[0], p[1]);
        painter->save();
        painter->translate(p[1]);
        painter->rotate(m_view.rotation());
        painter->scale(across.length() / image.width(), down.length() / image.height());
        painter->drawPixmap(0, 0, image);
        painter->restore();
    }
    source->clearSearchResult();
}

void GisMap::drawAnchoredText(QPainter* painter, double x, double y, const VectorStyle& style,
                              const QString& text)
{
    // Text is aligned inside a huge square that has an edge or its centre at the anchor, so it
    // need not be measured. At x = 100 with offset 5, left alignment starts the square at 105, and
    // right alignment ends it at 95.
    constexpr double side = 32767.0;
    constexpr double half = 16383.5;
    int alignment = style.labelAlignment;
    const double d = style.labelOffset;
    double left = x;
    if (alignment & Qt::AlignLeft)
        left = x + d;
    else if (alignment & Qt::AlignHCenter)
        left = x - half;
    else if (alignment & Qt::AlignRight)
        left = x - d - side;
    double top;
    if (alignment & Qt::AlignVCenter) {
        top = y - half;
    } else if (alignment & Qt::AlignTop) {
        top = y + d;
    } else {
        // Without a vertical flag the text sits above the anchor, its bottom edge at the offset's
        // distance.
        alignment |= Qt::AlignBottom;
        top = y - side - d;
    }
    painter->drawText(QRectF(left, top, side, side), alignment, text);
}

} // namespace kpx
