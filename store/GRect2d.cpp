/*
 * Computes the bounding box of a GeoJSON MultiLineString in a local and assigns it only after a
 * vertex was found.
 */
#include "GRect2d.h"

#include "GeometryText.h"

#include <QVector>
#include <algorithm>

bool GRect2d::fromGeoJsonMultilinestring(const QString& geojson)
{
    QVector<QVector<GPoint3d>> lines;
    if (!geometrytext::readMultilinestring(geojson, "GRect2d::fromGeoJsonMultilinestring", lines))
        return false;

    bool first = true;
    GRect2d box;
    for (const QVector<GPoint3d>& line : lines) {
        for (const GPoint3d& p : line) {
            // The first vertex seeds the box; starting from the default zeros would stretch it to
            // the origin, so (5,6) and (7,9) would give 0,0,7,9 instead of 5,6,7,9.
            if (first) {
                box = GRect2d(p.x, p.y, p.x, p.y);
                first = false;
                continue;
            }
            box.xmin = std::min(box.xmin, p.x);
            box.xmax = std::max(box.xmax, p.x);
            box.ymin = std::min(box.ymin, p.y);
            box.ymax = std::max(box.ymax, p.y);
        }
    }
    if (first)
        return false;
    *this = box;
    return true;
}
