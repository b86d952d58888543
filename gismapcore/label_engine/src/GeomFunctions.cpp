/*
 * Does the plane geometry for label placement: intersection tests, hulls and boxes, nearest
 * points, and the clipping and splitting of shapes. The functions keep no state between calls;
 * results come back as values, as new shapes owned by the caller or through output pointers.
 * lineIntersection() sits under the segment tests and the search for a cut, and makeShape()
 * finishes the pieces of both clippers. Polygon rings do not repeat their first vertex, so code
 * that walks one wraps from the last index to 0.
 */
#include "GeomFunctions.h"

#include "PointSet.h"

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace lbl {
namespace geom {

// Intersects the infinite lines through (a, b)-(c, d) and (e, f)-(g, h). For (0, 0)-(2, 2) and (0,
// 2)-(2, 0) the denominator is -8, m is 4 and o is 0, which gives (1, 1). Parallel or coinciding
// lines give a zero denominator: the result is false and *x and *y stay unwritten.
bool lineIntersection(double a, double b, double c, double d, double e, double f, double g, double h,
                      double* x, double* y)
{
    const double denominator = (e - g) * (d - b) - (h - f) * (a - c);
    if (denominator == 0)
        return false;
    const double m = f * g - e * h;
    const double o = b * c - a * d;
    *x = (m * (a - c) - (e - g) * o) / denominator;
    *y = ((h - f) * o - m * (d - b)) / denominator;
    return true;
}

bool segmentCrossesLine(double a, double b, double c, double d, double e, double f, double g, double h,
                        double* x, double* y)
{
    if (cross(e, f, g, h, a, b) * cross(e, f, g, h, c, d) > 0)
        return false;
    return lineIntersection(a, b, c, d, e, f, g, h, x, y);
}

// Each segment must reach the other's line, so a shared end or a touch counts as an intersection.
// Collinear segments give false even when they overlap, because lineIntersection() finds no single
// point for them.
bool segmentIntersection(double a, double b, double c, double d, double e, double f, double g, double h,
                         double* x, double* y)
{
    if (cross(e, f, g, h, a, b) * cross(e, f, g, h, c, d) > 0)
        return false;
    if (cross(a, b, c, d, e, f) * cross(a, b, c, d, g, h) > 0)
        return false;
    return lineIntersection(a, b, c, d, e, f, g, h, x, y);
}

// The strict comparisons leave out touches and shared ends. splitPolygon() needs that: its cut
// starts at a vertex of the pocket, and the pocket edges meeting there must not count as
// obstacles.
bool properCrossing(double a, double b, double c, double d, double e, double f, double g, double h)
{
    return cross(e, f, g, h, a, b) * cross(e, f, g, h, c, d) < 0 &&
           cross(a, b, c, d, e, f) * cross(a, b, c, d, g, h) < 0;
}

// Decides whether edge p1-p2 crosses edge q1-q2, using the following vertices p3 and q3 when an
// edge ends on the other. sq1 and sq2 tell on which side of p's line the q points lie, sp1 and sp2
// the reverse.
bool edgesCross(double p1x, double p1y, double p2x, double p2y, double p3x, double p3y, double q1x,
                double q1y, double q2x, double q2y, double q3x, double q3y)
{
    const double sq1 = cross(p1x, p1y, p2x, p2y, q1x, q1y);
    const double sq2 = cross(p1x, p1y, p2x, p2y, q2x, q2y);
    const double sp1 = cross(q1x, q1y, q2x, q2y, p1x, p1y);
    const double sp2 = cross(q1x, q1y, q2x, q2y, p2x, p2y);

    // A touching at an edge's start is decided by the edges that end there.
    if (sq1 == 0 || sp1 == 0)
        return false;

    if (sq2 == 0 && sp2 == 0) {
        // The ring touches itself at a vertex: the corners cross when they interleave around it.
        auto dist = [&](double px, double py) { return std::hypot(px - p2x, py - p2y); };
        // The neighbours are pushed out onto one circle around the shared vertex, where two chords
        // with distinct ends meet exactly when those ends alternate. Left at unequal distances, a
        // short arm could miss a chord it should cross.
        const double radius = std::max({dist(p1x, p1y), dist(p3x, p3y), dist(q1x, q1y), dist(q3x, q3y)});
        auto project = [&](double px, double py, double* ox, double* oy) {
            const double dd = dist(px, py);
            if (dd == 0) {
                *ox = px;
                *oy = py;
                return;
            }
            *ox = p2x + (px - p2x) * radius / dd;
            *oy = p2y + (py - p2y) * radius / dd;
        };
        double a1x, a1y, a3x, a3y, b1x, b1y, b3x, b3y;
        project(p1x, p1y, &a1x, &a1y);
        project(p3x, p3y, &a3x, &a3y);
        project(q1x, q1y, &b1x, &b1y);
        project(q3x, q3y, &b3x, &b3y);
        double ix, iy;
        return segmentIntersection(a1x, a1y, a3x, a3y, b1x, b1y, b3x, b3y, &ix, &iy);
    }

    if (sq2 == 0 && sp1 * sp2 < 0) {
        // q2 lies inside edge p1-p2, so the path along q crosses only if q3 is on the other side
        // from q1; turning back or running on along p's line does not count.
        const double sq3 = cross(p1x, p1y, p2x, p2y, q3x, q3y);
        return sq1 * sq3 < 0;
    }

    if (sq1 * sq2 <= 0 && sp1 * sp2 <= 0) {
        double ix, iy;
        return lineIntersection(p1x, p1y, p2x, p2y, q1x, q1y, q2x, q2y, &ix, &iy);
    }
    return false;
}

// Counts the edges crossed by a ray from the point towards larger x; an odd count means inside.
// The y ranges are half-open, so a vertex where the ring passes through the ray counts once, and
// horizontal edges never reach the division. In a square from 0 to 10, the point (5, 5) crosses
// only the edge at x = 10.
bool pointInPolygon(int n, const double* x, const double* y, double px, double py)
{
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        if ((py >= y[i] && py < y[j]) || (py >= y[j] && py < y[i])) {
            const double xe = x[i] + (py - y[i]) * (x[j] - x[i]) / (y[j] - y[i]);
            if (px < xe)
                inside = !inside;
        }
    }
    return inside;
}

// Returns indices into the arrays, counter-clockwise from the leftmost of the lowest points, by
// sorting the rest by direction and dropping vertices that turn right. Up to three points come
// back in their given order, with no check of orientation or of their lying on one line.
std::vector<int> convexHull(int n, const double* x, const double* y)
{
    std::vector<int> order(std::max(n, 0));
    for (int i = 0; i < n; ++i)
        order[i] = i;
    if (n <= 3)
        return order;

    heapSort(order, [&](int a, int b) { return y[a] > y[b]; });
    // Points level with the lowest one form a bottom row. Only its two ends matter to the hull:
    // the left end becomes the pivot and the right end the second entry, so the points between
    // never reach the stack.
    int lowest = 1;
    while (lowest < n && std::fabs(y[order[lowest]] - y[order[0]]) < 1e-9)
        ++lowest;
    std::vector<int> low(order.begin(), order.begin() + lowest);
    heapSort(low, [&](int a, int b) { return x[a] > x[b]; });
    std::copy(low.begin(), low.end(), order.begin());

    const int pivot = order[0];
    // Replaces the angle around the pivot by a value that grows with it: from (0, 0), the points
    // (1, 1), (0, 1) and (-1, 1) get -1, 0 and 1. A point level with the pivot would divide by
    // almost zero, so it gets a huge key instead.
    auto key = [&](int p) {
        const double dy = y[p] - y[pivot];
        if (std::fabs(dy) < 1e-9)
            return 3.4028234663852886e38;
        return (x[pivot] - x[p]) / dy;
    };
    std::vector<int> rest(order.begin() + lowest, order.end());
    heapSort(rest, [&](int a, int b) { return key(a) > key(b); });

    std::vector<int> stack{pivot};
    std::size_t scan = 0;
    if (lowest == 1) {
        stack.push_back(rest[0]);
        scan = 1;
    } else {
        stack.push_back(order[lowest - 1]);
    }
    auto turn = [&](int s, int t, int p) {
        return (x[t] - x[s]) * (y[p] - y[s]) - (y[t] - y[s]) * (x[p] - x[s]);
    };
    auto dist2 = [&](int a, int b) { return (x[a] - x[b]) * (x[a] - x[b]) + (y[a] - y[b]) * (y[a] - y[b]); };
    for (; scan < rest.size(); ++scan) {
        const int p = rest[scan];
        const int t = stack.back();
        const int s = stack[stack.size() - 2];
        const double c = turn(s, t, p);
        if (std::fabs(c) < 1e-9) {
            if (dist2(s, p) > dist2(s, t))
                stack.back() = p;
            continue;
        }
        // A right turn means t is not a hull corner. Taking it off can expose another right turn
        // below it, so the stack is unwound until the turn to p is no longer to the right.
        if (c < 0) {
            stack.pop_back();
            while (stack.size() >= 2 && turn(stack[stack.size() - 2], stack.back(), p) < 0)
                stack.pop_back();
        }
        stack.push_back(p);
    }
    return stack;
}

// Tries 90 whole-degree rotations and keeps the box with the smallest area, so the angle is exact
// to a degree only. A quarter turn is enough, since turning further gives the same boxes with
// their sides swapped. A computed hull serves instead of all the points, because the extremes lie
// on it.
OrientedBox minimumAreaBox(const PointSet& shape)
{
    std::vector<int> points = shape.hull;
    if (points.empty()) {
        points.resize(shape.nbPoints);
        for (int i = 0; i < shape.nbPoints; ++i)
            points[i] = i;
    }
    OrientedBox box;
    double best = std::numeric_limits<double>::max();
    double bestUmin = 0, bestUmax = 0, bestVmin = 0, bestVmax = 0;
    for (int degree = 0; degree < 90; ++degree) {
        const double a = degree * Pi / 180.0;
        const double c = std::cos(a);
        const double s = std::sin(a);
        double umin = std::numeric_limits<double>::max(), umax = -umin, vmin = umin, vmax = -umin;
        for (int i : points) {
            const double u = shape.x[i] * c + shape.y[i] * s;
            const double v = -shape.x[i] * s + shape.y[i] * c;
            umin = std::min(umin, u);
            umax = std::max(umax, u);
            vmin = std::min(vmin, v);
            vmax = std::max(vmax, v);
        }
        const double area = (umax - umin) * (vmax - vmin);
        // The margin lets the smaller angle win a tie, so rounding noise does not turn a box that
        // fits just as well at 0 degrees.
        if (area < best - 1e-9) {
            best = area;
            box.angle = a;
            bestUmin = umin;
            bestUmax = umax;
            bestVmin = vmin;
            bestVmax = vmax;
        }
    }
    const double c = std::cos(box.angle);
    const double s = std::sin(box.angle);
    // The corners go counter-clockwise from (umin, vmin) and are turned back into the shape's
    // coordinates. Since length belongs to the angle's direction, it can be the shorter side: a
    // rectangle 2 wide and 8 high gets angle 0, length 2 and width 8.
    const double us[4] = {bestUmin, bestUmax, bestUmax, bestUmin};
    const double vs[4] = {bestVmin, bestVmin, bestVmax, bestVmax};
    for (int i = 0; i < 4; ++i) {
        box.x[i] = us[i] * c - vs[i] * s;
        box.y[i] = us[i] * s + vs[i] * c;
    }
    box.length = bestUmax - bestUmin;
    box.width = bestVmax - bestVmin;
    return box;
}

// Returns the squared distance from (a, b) to the shape's outline, also for a point inside a
// polygon, and writes the outline point found. An empty shape gives the largest double and leaves
// *nx and *ny unwritten.
double nearestPoint(const PointSet& shape, double a, double b, double* nx, double* ny)
{
    const int n = shape.nbPoints;
    if (n <= 0)
        return std::numeric_limits<double>::max();
    if (n == 1) {
        *nx = shape.x[0];
        *ny = shape.y[0];
        return (a - shape.x[0]) * (a - shape.x[0]) + (b - shape.y[0]) * (b - shape.y[0]);
    }
    double best = std::numeric_limits<double>::max();
    const int edges = shape.kind == PointSet::Polygon ? n : n - 1;
    for (int i = 0; i < edges; ++i) {
        const double x1 = shape.x[i], y1 = shape.y[i];
        const double x2 = shape.x[(i + 1) % n], y2 = shape.y[(i + 1) % n];
        const double dx = x2 - x1, dy = y2 - y1;
        const double len2 = dx * dx + dy * dy;
        double fx, fy;
        // t is where the perpendicular's foot falls along the edge. For the edge (0, 0)-(10, 0)
        // and the point (3, 4) it is 0.3, the foot is (3, 0) and the squared distance 16. A
        // zero-length edge gets -1, which sends it to the nearer-end branch.
        const double t = len2 > 0 ? ((a - x1) * dx + (b - y1) * dy) / len2 : -1;
        if (t >= 0 && t <= 1) {
            fx = x1 + t * dx;
            fy = y1 + t * dy;
        } else {
            const double d1 = (a - x1) * (a - x1) + (b - y1) * (b - y1);
            const double d2 = (a - x2) * (a - x2) + (b - y2) * (b - y2);
            fx = d1 <= d2 ? x1 : x2;
            fy = d1 <= d2 ? y1 : y2;
        }
        const double d = (a - fx) * (a - fx) + (b - fy) * (b - fy);
        if (d < best) {
            best = d;
            *nx = fx;
            *ny = fy;
        }
    }
    return best;
}

bool interiorPoint(const PointSet& shape, double* x, double* y)
{
    const double width = shape.xmax - shape.xmin;
    const double height = shape.ymax - shape.ymin;
    // A flat part has no inside to search, and its grid step would be 0.
    if (!(width > 0) || !(height > 0) || shape.nbPoints < 1)
        return false;
    // The shorter side gets ten steps: a box of 100 by 20 has step 2 and a first grid of 50 by 10
    // points.
    double step = std::min(width, height) / 10.0;
    // Each refinement multiplies the grid by 100; a few are enough for any ring with area.
    for (int pass = 0; pass < 3; ++pass) {
        double best = 0;
        bool found = false;
        for (int i = 0;; ++i) {
            const double gx = shape.xmin + i * step;
            if (!(gx < shape.xmax))
                break;
            for (int j = 0;; ++j) {
                const double gy = shape.ymin + j * step;
                if (!(gy < shape.ymax))
                    break;
                double nx, ny;
                const double d = nearestPoint(shape, gx, gy, &nx, &ny);
                if (d > best) {
                    best = d;
                    *x = gx;
                    *y = gy;
                    found = true;
                }
            }
        }
        if (found)
            return true;
        step /= 10.0;
    }
    return false;
}

// Classifies a point by its side of the rectangle's edges, taken counter-clockwise: 0 is the
// bottom, 1 the right, 2 the top and 3 the left. With the area (0, 0, 10, 5), the point (10, 2) is
// on edge 1 and inside the other three, which gives OnEdge + 1.
int positionCode(double px, double py, const double area[4])
{
    const double cx[4] = {area[0], area[2], area[2], area[0]};
    const double cy[4] = {area[1], area[1], area[3], area[3]};
    bool on[4];
    bool positive[4];
    for (int k = 0; k < 4; ++k) {
        const double p = cross(cx[k], cy[k], cx[(k + 1) % 4], cy[(k + 1) % 4], px, py);
        on[k] = std::fabs(p) <= 1e-6;
        positive[k] = p > 1e-6;
    }
    int onCount = 0, positiveCount = 0, onEdge = -1;
    for (int k = 0; k < 4; ++k) {
        if (on[k]) {
            ++onCount;
            onEdge = k;
        }
        if (positive[k])
            ++positiveCount;
    }
    if (positiveCount == 4)
        return Inside;
    if (onCount == 1 && positiveCount == 3)
        return OnEdge + onEdge;
    if (onCount == 2 && positiveCount == 2) {
        for (int k = 0; k < 4; ++k) {
            if (on[k] && on[(k + 1) % 4])
                return OnCorner;
        }
    }
    return Outside;
}

// Points on an edge or corner count as inside for the two flags, and an empty shape leaves both
// true. *noneInside speaks of vertices only: an edge can still pass through the area when no
// vertex is in it.
std::unique_ptr<PointSet> withPositionCodes(const PointSet& shape, const double area[4], bool* noneInside,
                                            bool* noneOutside)
{
    auto copy = std::make_unique<PointSet>();
    copy->nbPoints = shape.nbPoints;
    copy->x = shape.x;
    copy->y = shape.y;
    copy->kind = shape.kind;
    copy->xmin = shape.xmin;
    copy->xmax = shape.xmax;
    copy->ymin = shape.ymin;
    copy->ymax = shape.ymax;
    copy->codes.resize(shape.nbPoints);
    *noneInside = true;
    *noneOutside = true;
    for (int i = 0; i < shape.nbPoints; ++i) {
        const int code = positionCode(shape.x[i], shape.y[i], area);
        copy->codes[i] = code;
        if (code == Outside)
            *noneOutside = false;
        else
            *noneInside = false;
    }
    return copy;
}

namespace {

void appendDistinct(std::vector<double>& xs, std::vector<double>& ys, double px, double py)
{
    if (!xs.empty() && std::fabs(xs.back() - px) < 1e-9 && std::fabs(ys.back() - py) < 1e-9)
        return;
    xs.push_back(px);
    ys.push_back(py);
}

std::unique_ptr<PointSet> makeShape(std::vector<double>& xs, std::vector<double>& ys, int kind)
{
    auto shape = std::make_unique<PointSet>();
    shape->x.swap(xs);
    shape->y.swap(ys);
    shape->nbPoints = static_cast<int>(shape->x.size());
    shape->kind = kind;
    shape->computeBounds();
    return shape;
}

} // namespace

std::vector<std::unique_ptr<PointSet>> clipLine(const PointSet& line, const double area[4])
{
    // Each segment is cut to its span inside the area, entry before exit whatever its direction;
    // consecutive spans that meet are joined into one piece.
    std::vector<std::unique_ptr<PointSet>> pieces;
    std::vector<double> xs, ys;
    bool open = false;
    auto emit = [&]() {
        if (xs.size() >= 2)
            pieces.push_back(makeShape(xs, ys, PointSet::Line));
        xs.clear();
        ys.clear();
        open = false;
    };
    for (int i = 0; i + 1 < line.nbPoints; ++i) {
        const double x0 = line.x[i], y0 = line.y[i];
        const double dx = line.x[i + 1] - x0, dy = line.y[i + 1] - y0;
        // One entry per border: left, right, bottom, top. A negative p means the segment is
        // entering there and can raise t0; a positive one means it is leaving and can lower t1.
        // From (-5, 5) to (15, 5) in an area from 0 to 10, t0 becomes 0.25 and t1 0.75, so the
        // span runs from (0, 5) to (10, 5).
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {x0 - area[0], area[2] - x0, y0 - area[1], area[3] - y0};
        double t0 = 0, t1 = 1;
        bool rejected = false;
        for (int k = 0; k < 4 && !rejected; ++k) {
            if (p[k] == 0) {
                rejected = q[k] < 0;
                continue;
            }
            const double r = q[k] / p[k];
            if (p[k] < 0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
        }
        if (rejected || t0 > t1) {
            if (open)
                emit();
            continue;
        }
        if (open && t0 > 0)
            emit();
        if (!open) {
            appendDistinct(xs, ys, x0 + t0 * dx, y0 + t0 * dy);
            open = true;
        }
        appendDistinct(xs, ys, x0 + t1 * dx, y0 + t1 * dy);
        // The segment leaves the area before its end, so the piece stops here and a later return
        // starts a new one.
        if (t1 < 1)
            emit();
    }
    if (open)
        emit();
    return pieces;
}

std::vector<std::unique_ptr<PointSet>> clipPolygon(const PointSet& polygon, const double area[4])
{
    // GEOS cuts the ring by the rectangle and gives each separate inside region as a polygon of
    // its own; their outer rings are the pieces, counter-clockwise like every ring of the engine.
    std::vector<std::unique_ptr<PointSet>> pieces;
    const int n = polygon.nbPoints;
    if (n < 3 || static_cast<int>(polygon.x.size()) < n)
        return pieces;
    GEOSCoordSequence* sequence = GEOSCoordSeq_create(static_cast<unsigned int>(n + 1), 2);
    if (!sequence)
        return pieces;
    for (int i = 0; i <= n; ++i)
        GEOSCoordSeq_setXY(sequence, static_cast<unsigned int>(i), polygon.x[i % n], polygon.y[i % n]);
    GEOSGeometry* ring = GEOSGeom_createLinearRing(sequence);
    GEOSGeometry* shape = ring ? GEOSGeom_createPolygon(ring, nullptr, 0) : nullptr;
    if (!shape)
        return pieces;
    GEOSGeometry* clipped = GEOSClipByRect(shape, area[0], area[1], area[2], area[3]);
    GEOSGeom_destroy(shape);
    if (!clipped)
        return pieces;

    auto take = [&](const GEOSGeometry* part) {
        if (GEOSGeomTypeId(part) != GEOS_POLYGON || GEOSisEmpty(part) == 1)
            return;
        const GEOSCoordSequence* coords = GEOSGeom_getCoordSeq(GEOSGetExteriorRing(part));
        unsigned int size = 0;
        if (!coords || !GEOSCoordSeq_getSize(coords, &size))
            return;
        std::vector<double> xs, ys;
        for (unsigned int i = 0; i < size; ++i) {
            double px, py;
            GEOSCoordSeq_getXY(coords, i, &px, &py);
            appendDistinct(xs, ys, px, py);
        }
        while (xs.size() > 1 && std::fabs(xs.front() - xs.back()) < 1e-9 &&
               std::fabs(ys.front() - ys.back()) < 1e-9) {
            xs.pop_back();
            ys.pop_back();
        }
        // The shoelace sum is positive for a counter-clockwise ring: (0, 0), (4, 0), (4, 3) give
        // 12, twice the area of 6. Slivers with next to no area are dropped, and a clockwise ring
        // is reversed.
        double twiceArea = 0;
        for (std::size_t i = 0, j = xs.size() - 1; i < xs.size(); j = i++)
            twiceArea += xs[j] * ys[i] - xs[i] * ys[j];
        if (xs.size() < 3 || std::fabs(twiceArea) <= 1e-12)
            return;
        if (twiceArea < 0) {
            std::reverse(xs.begin(), xs.end());
            std::reverse(ys.begin(), ys.end());
        }
        pieces.push_back(makeShape(xs, ys, PointSet::Polygon));
    };
    const int type = GEOSGeomTypeId(clipped);
    if (type == GEOS_POLYGON) {
        take(clipped);
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        const int count = GEOSGetNumGeometries(clipped);
        for (int i = 0; i < count; ++i)
            take(GEOSGetGeometryN(clipped, i));
    }
    // The parts handed to take() belong to clipped, so it is destroyed only after their
    // coordinates have been copied.
    GEOSGeom_destroy(clipped);
    return pieces;
}

// Cuts a polygon into less concave pieces for a w by h label. Each queued piece is searched for
// its largest pocket, the region between a hull edge and the ring; if that is small enough the
// piece is kept, otherwise it is cut in two and both halves are queued. The ring must run
// counter-clockwise like the hull, as the walk between hull vertices follows the ring forward.
std::vector<std::unique_ptr<PointSet>> splitPolygon(const PointSet& shape, double w, double h)
{
    std::vector<std::unique_ptr<PointSet>> result;
    std::vector<std::unique_ptr<PointSet>> work;
    work.push_back(std::make_unique<PointSet>(shape));
    // Every cut shortens both halves, so the list ends; the bound guards rings that defeat that.
    int budget = 1000;
    while (!work.empty()) {
        std::unique_ptr<PointSet> piece = std::move(work.front());
        work.erase(work.begin());
        const int n = piece->nbPoints;
        piece->computeHull();
        const std::vector<int>& hull = piece->hull;
        const int hn = static_cast<int>(hull.size());

        double bestArea2 = 0;
        int pocketStart = -1, pocketEnd = -1, deepest = -1;
        for (int k = 0; k < hn && hn >= 3; ++k) {
            const int i = hull[k];
            const int j = hull[(k + 1) % hn];
            if ((i + 1) % n == j)
                continue;
            double far = 0;
            int farIndex = -1;
            for (int v = (i + 1) % n; v != j; v = (v + 1) % n) {
                const double c = std::fabs(
                    cross(piece->x[i], piece->y[i], piece->x[j], piece->y[j], piece->x[v], piece->y[v]));
                if (c > far + 1e-9) {
                    far = c;
                    farIndex = v;
                }
            }
            if (farIndex < 0)
                continue;
            const double a = std::hypot(piece->x[j] - piece->x[i], piece->y[j] - piece->y[i]);
            const double b = std::hypot(piece->x[farIndex] - piece->x[j], piece->y[farIndex] - piece->y[j]);
            const double c = std::hypot(piece->x[i] - piece->x[farIndex], piece->y[i] - piece->y[farIndex]);
            // Heron's formula without the root gives the squared area of the triangle between the
            // hull edge and the deepest vertex; hence the root in the test against the label. A
            // base of 10 and a depth of 3 give 225, so 15, and a 4 by 2 label with its area of 8
            // leads to a cut attempt.
            const double s = (a + b + c) / 2;
            const double area2 = s * (s - a) * (s - b) * (s - c);
            if (area2 > bestArea2 + 1e-9) {
                bestArea2 = area2;
                pocketStart = i;
                pocketEnd = j;
                deepest = farIndex;
            }
        }
        // The order of the tests matters: the budget is spent only on a piece that would be cut,
        // and once it is used up the remaining pieces are kept as they are.
        if (deepest < 0 || w * h >= std::sqrt(bestArea2) || --budget <= 0) {
            result.push_back(std::move(piece));
            continue;
        }

        // Cut from the deepest vertex to the nearest point of an edge outside the pocket.
        const double vx = piece->x[deepest], vy = piece->y[deepest];
        double bestCut = std::numeric_limits<double>::max();
        int cutEdge = -1, cutVertex = -1;
        double cutX = 0, cutY = 0;
        for (int e = pocketEnd; e != pocketStart; e = (e + 1) % n) {
            const int f = (e + 1) % n;
            const double x1 = piece->x[e], y1 = piece->y[e], x2 = piece->x[f], y2 = piece->y[f];
            const double len = std::hypot(x2 - x1, y2 - y1);
            double px, py;
            int vertex = -1;
            const double d1 = (vx - x1) * (vx - x1) + (vy - y1) * (vy - y1);
            const double d2 = (vx - x2) * (vx - x2) + (vy - y2) * (vy - y2);
            bool onEdge = false;
            if (len >= 1e-9) {
                // The foot of the perpendicular from the vertex onto the edge's line.
                if (lineIntersection(x1, y1, x2, y2, vx, vy, vx - (y2 - y1), vy + (x2 - x1), &px, &py)) {
                    const double t = ((px - x1) * (x2 - x1) + (py - y1) * (y2 - y1)) / (len * len);
                    onEdge = t > 0 && t < 1;
                } else {
                    std::cout << "Oups ... il devrait par tomber la..." << std::endl;
                }
            }
            if (!onEdge) {
                vertex = d1 <= d2 ? e : f;
                px = piece->x[vertex];
                py = piece->y[vertex];
            }
            if (vertex == deepest)
                continue;
            bool valid = true;
            // A cut that crosses the pocket's own edges would run outside the piece, so that
            // target is passed over.
            for (int p = pocketStart; p != pocketEnd && valid; p = (p + 1) % n) {
                const int q = (p + 1) % n;
                if (properCrossing(vx, vy, px, py, piece->x[p], piece->y[p], piece->x[q], piece->y[q]))
                    valid = false;
            }
            const double length2 = (px - vx) * (px - vx) + (py - vy) * (py - vy);
            if (valid && length2 < bestCut) {
                bestCut = length2;
                cutEdge = e;
                cutVertex = vertex;
                cutX = px;
                cutY = py;
            }
        }
        if (cutEdge < 0) {
            result.push_back(std::move(piece));
            continue;
        }
        std::unique_ptr<PointSet> first, second;
        // Both halves contain both ends of the cut. A cut to an existing vertex needs no new
        // point; one that meets an edge adds its point at the end of one half and at the start of
        // the other.
        if (cutVertex >= 0) {
            first.reset(PointSet::subRing(*piece, deepest, cutVertex));
            second.reset(PointSet::subRing(*piece, cutVertex, deepest));
        } else {
            first.reset(PointSet::subRing(*piece, deepest, cutEdge));
            first->x.push_back(cutX);
            first->y.push_back(cutY);
            second.reset(PointSet::subRing(*piece, (cutEdge + 1) % n, deepest));
            second->x.insert(second->x.begin(), cutX);
            second->y.insert(second->y.begin(), cutY);
        }
        for (auto* half : {first.get(), second.get()}) {
            half->nbPoints = static_cast<int>(half->x.size());
            half->kind = PointSet::Polygon;
            half->computeBounds();
        }
        // A half with two points or fewer has no area, so the cut is dropped and the piece is kept
        // whole.
        if (first->nbPoints <= 2 || second->nbPoints <= 2) {
            result.push_back(std::move(piece));
            continue;
        }
        // The piece is destroyed at the end of this round, so the halves refer to its parent, or
        // to shape itself, and never to the piece. Whichever shape they refer to has to outlive
        // them.
        const PointSet* origin = piece->parent ? piece->parent : &shape;
        first->parent = const_cast<PointSet*>(origin);
        second->parent = const_cast<PointSet*>(origin);
        work.push_back(std::move(first));
        work.push_back(std::move(second));
    }
    return result;
}

} // namespace geom
} // namespace lbl
