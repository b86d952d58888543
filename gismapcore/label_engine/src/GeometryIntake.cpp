/*
 * Flattens a GEOS geometry into points, lines and polygons and copies the coordinates of each into
 * a FeaturePart of its own. The steps for one part depend on their order: repeated points are
 * merged first, so that a ring no longer lists its closing point twice, and only then is a
 * polygon's ring counted, oriented and tested for crossing itself. A polygon that fails a test is
 * skipped while the others go on, whereas an unsupported kind throws before the first part is
 * built. A part keeps a pointer into the caller's geometry, which therefore has to outlive it.
 */
#include "GeometryIntake.h"

#include "GeomFunctions.h"
#include "InternalException.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iostream>
#include <limits>

namespace lbl {

namespace {

void readSequence(const GEOSCoordSequence* sequence, std::vector<double>& x, std::vector<double>& y)
{
    unsigned int size = 0;
    // On a null sequence or a failed size query the vectors keep what they held; the callers here
    // pass empty ones and so end up with no points.
    if (!sequence || !GEOSCoordSeq_getSize(sequence, &size))
        return;
    x.resize(size);
    y.resize(size);
    for (unsigned int i = 0; i < size; ++i)
        GEOSCoordSeq_getXY(sequence, i, &x[i], &y[i]);
}

void readGeometry(const GEOSGeometry* geometry, std::vector<double>& x, std::vector<double>& y)
{
    // GEOSisEmpty answers 2 on an exception, so only a definite 1 skips the read.
    if (GEOSisEmpty(geometry) == 1)
        return;
    readSequence(GEOSGeom_getCoordSeq(geometry), x, y);
}

// Widens a box the caller has already seeded, so several rings can feed the same one; without
// points it stays as it was.
void bounds(const std::vector<double>& x, const std::vector<double>& y, double& xmin, double& ymin,
            double& xmax, double& ymax)
{
    for (std::size_t i = 0; i < x.size(); ++i) {
        xmin = std::min(xmin, x[i]);
        ymin = std::min(ymin, y[i]);
        xmax = std::max(xmax, x[i]);
        ymax = std::max(ymax, y[i]);
    }
}

// Drops every point that repeats its successor (the last point's successor being the first).
void mergeRepeated(std::vector<double>& x, std::vector<double>& y)
{
    const std::size_t n = x.size();
    // A lone point is its own successor: it stays.
    if (n < 2)
        return;
    std::vector<double> kx, ky;
    kx.reserve(n);
    ky.reserve(n);
    // The comparison uses the unchanged input, so a run of near-equal points shrinks to its last
    // one. The closed ring (0,0) (4,0) (4,3) (0,3) (0,0) loses its fifth point, whose successor is
    // the first, and keeps four.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t next = (i + 1) % n;
        if (std::fabs(x[i] - x[next]) < 1e-7 && std::fabs(y[i] - y[next]) < 1e-7)
            continue;
        kx.push_back(x[i]);
        ky.push_back(y[i]);
    }
    x.swap(kx);
    y.swap(ky);
}

} // namespace

bool GeometryIntake::orientRing(std::vector<double>& x, std::vector<double>& y)
{
    const int n = static_cast<int>(x.size());
    const std::vector<int> hull = geom::convexHull(n, x.data(), y.data());
    // A hull of fewer than three vertices (all points on one line) has no direction to read.
    if (hull.size() >= 3) {
        // The hull runs counter-clockwise, so its ring indices rise, allowing for one wrap, when
        // the ring does too: 2, 3, 0 passes through c < a && a < b. Falling indices such as 2, 1,
        // 0 mean a clockwise ring, which is reversed in place. Three different indices fit one of
        // the two tests.
        const int a = hull[0], b = hull[1], c = hull[2];
        if ((a < b && b < c) || (b < c && c < a) || (c < a && a < b))
            return true;
        if ((a > b && b > c) || (b < a && a < c) || (a < c && c < b)) {
            std::reverse(x.begin(), x.end());
            std::reverse(y.begin(), y.end());
            return true;
        }
    }
    std::cout << "Warning wrong cHull -> geometry: " << n << std::endl;
    for (int i = 0; i < n; ++i)
        std::cout << x[i] << ";" << y[i] << std::endl;
    std::cout << "hull : " << hull.size();
    for (int i : hull)
        std::cout << " " << i;
    std::cout << std::endl;
    std::cout << "gismapcore/label_engine/src/util:457 Unable to reorder the polygon ..." << std::endl;
    return false;
}

bool GeometryIntake::ringCrossesItself(const std::vector<double>& x, const std::vector<double>& y)
{
    const int n = static_cast<int>(x.size());
    for (int i = 0; i + 2 < n; ++i) {
        // The last edge closes the ring back onto edge 0, which it touches by construction.
        const int lastJ = i == 0 ? n - 2 : n - 1;
        // Starting two edges on skips the neighbour that shares a vertex. With n = 5, edge 0 is
        // tested against 2 and 3, edge 1 against 3 and 4, and edge 2 against 4; a triangle has no
        // pair to test.
        for (int j = i + 2; j <= lastJ; ++j) {
            if (geom::edgesCross(x[i], y[i], x[i + 1], y[i + 1], x[(i + 2) % n], y[(i + 2) % n], x[j], y[j],
                                 x[(j + 1) % n], y[(j + 1) % n], x[(j + 2) % n], y[(j + 2) % n]))
                return true;
        }
    }
    return false;
}

std::vector<FeaturePart> GeometryIntake::read(const GEOSGeometry* geometry, const char* id)
{
    std::vector<const GEOSGeometry*> simple;
    if (!geometry)
        return {};
    // The queue unfolds nested multi-geometries breadth first. Members still belong to their
    // parent, so nothing is destroyed here.
    std::deque<const GEOSGeometry*> work{geometry};
    while (!work.empty()) {
        const GEOSGeometry* g = work.front();
        work.pop_front();
        switch (GEOSGeomTypeId(g)) {
        case GEOS_POINT:
        case GEOS_LINESTRING:
        case GEOS_POLYGON:
            simple.push_back(g);
            break;
        case GEOS_MULTIPOINT:
        case GEOS_MULTILINESTRING:
        case GEOS_MULTIPOLYGON: {
            const int count = GEOSGetNumGeometries(g);
            for (int i = 0; i < count; ++i)
                work.push_back(GEOSGetGeometryN(g, i));
            break;
        }
        default:
            // Geometry collections and bare linear rings end up here as well.
            throw InternalException::UnknownGeometry();
        }
    }

    std::vector<FeaturePart> parts;
    parts.reserve(simple.size());
    for (const GEOSGeometry* g : simple) {
        FeaturePart part;
        part.geometry = g;
        // An inverted box, so that the first point sets all four sides.
        part.xmin = part.ymin = std::numeric_limits<double>::max();
        part.xmax = part.ymax = -std::numeric_limits<double>::max();
        const int type = GEOSGeomTypeId(g);
        if (type == GEOS_POLYGON) {
            part.kind = PointSet::Polygon;
            // An empty polygon skips the read, stays without points and is dropped by the count
            // below.
            if (GEOSisEmpty(g) != 1) {
                readGeometry(GEOSGetExteriorRing(g), part.x, part.y);
                const int holeCount = GEOSGetNumInteriorRings(g);
                for (int h = 0; h < holeCount; ++h) {
                    auto hole = std::make_unique<PointSet>();
                    readGeometry(GEOSGetInteriorRingN(g, h), hole->x, hole->y);
                    hole->nbPoints = static_cast<int>(hole->x.size());
                    // A hole that is too short or has no readable direction is left out alone; its
                    // polygon stays.
                    if (hole->nbPoints < 3 || !orientRing(hole->x, hole->y))
                        continue;
                    hole->computeBounds();
                    bounds(hole->x, hole->y, part.xmin, part.ymin, part.xmax, part.ymax);
                    part.holes.push_back(std::move(hole));
                }
            }
        } else if (type == GEOS_LINESTRING) {
            part.kind = PointSet::Line;
            readGeometry(g, part.x, part.y);
        } else if (type == GEOS_POINT) {
            part.kind = PointSet::Point;
            readGeometry(g, part.x, part.y);
        } else {
            std::cerr << "MUTLI geometry should never occurs here" << std::endl;
            continue;
        }
        bounds(part.x, part.y, part.xmin, part.ymin, part.xmax, part.ymax);
        mergeRepeated(part.x, part.y);

        if (part.kind == PointSet::Polygon) {
            // Counted after merging: a closed triangle arrives as four points and passes with
            // three, while (0,0) (1,0) (0,0) (0,0) shrinks to two and is dropped.
            if (part.nbPoints() < 3) {
                std::cout << "Geometry " << (id ? id : "") << " is invalid (less than 3 real points)"
                          << std::endl;
                continue;
            }
            if (!orientRing(part.x, part.y))
                continue;
            if (ringCrossesItself(part.x, part.y))
                continue;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

} // namespace lbl
