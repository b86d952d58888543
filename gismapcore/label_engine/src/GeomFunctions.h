#pragma once
// Planar routines of the label engine. Angles are radians counter-clockwise from the x axis with y
// pointing up; the tolerances are part of the behaviour.

#include <memory>
#include <utility>
#include <vector>

namespace lbl {

class PointSet;

namespace geom {

constexpr double Pi = 3.14159265358979323846;

// Which side of the directed line (x1, y1) -> (x2, y2) the point lies on: > 0 left, < 0 right.
inline double cross(double x1, double y1, double x2, double y2, double px, double py)
{
    return (x2 - x1) * (py - y1) - (y2 - y1) * (px - x1);
}

// Lines through (a, b)-(c, d) and (e, f)-(g, h); false when parallel.
bool lineIntersection(double a, double b, double c, double d, double e, double f, double g, double h,
                      double* x, double* y);
// Segment (a, b)-(c, d) against the line through (e, f)-(g, h).
bool segmentCrossesLine(double a, double b, double c, double d, double e, double f, double g, double h,
                        double* x, double* y);
bool segmentIntersection(double a, double b, double c, double d, double e, double f, double g, double h,
                         double* x, double* y);
// Both segments strictly cross each other.
bool properCrossing(double a, double b, double c, double d, double e, double f, double g, double h);

// Edge P1->P2 (next vertex P3) against edge Q1->Q2 (next vertex Q3) of one ring; a ring that only
// touches itself at a vertex crosses only when the two corners interleave.
bool edgesCross(double p1x, double p1y, double p2x, double p2y, double p3x, double p3y, double q1x,
                double q1y, double q2x, double q2y, double q3x, double q3y);

// Even-odd rule over the closed ring of n points.
bool pointInPolygon(int n, const double* x, const double* y, double px, double py);

// Indices of the hull, counter-clockwise, starting at the lowest point; three points or fewer are
// returned as given.
std::vector<int> convexHull(int n, const double* x, const double* y);

struct OrientedBox
{
    double x[4] = {0, 0, 0, 0};
    double y[4] = {0, 0, 0, 0};
    double angle = 0;  // radians
    double length = 0; // extent along angle
    double width = 0;  // extent along angle - pi/2
};

// Smallest-area rectangle over the shape's hull, trying every whole degree 0..89.
OrientedBox minimumAreaBox(const PointSet& shape);

// The grid point of the bounding box farthest from the shape's edges; false for a shape without
// area extent.
bool interiorPoint(const PointSet& shape, double* x, double* y);

// Smallest squared distance from (a, b) to the shape's edges (closed for polygons), and where.
double nearestPoint(const PointSet& shape, double a, double b, double* nx, double* ny);

// Position codes relative to the placement area {xmin, ymin, xmax, ymax}.
enum PositionCode
{
    Inside = -1,
    Outside = 1,
    OnEdge = 10,
    OnCorner = 15
};
int positionCode(double px, double py, const double area[4]);
// A copy of the shape with its points coded; the flags tell whether no point is inside or on the
// boundary, and whether no point is outside.
std::unique_ptr<PointSet> withPositionCodes(const PointSet& shape, const double area[4], bool* noneInside,
                                            bool* noneOutside);

// The spans of a line inside the area, each a line of its own.
std::vector<std::unique_ptr<PointSet>> clipLine(const PointSet& line, const double area[4]);
// The parts of a polygon ring inside the area, one piece per separate region. Needs GEOS
// initialised, as it is while an engine lives.
std::vector<std::unique_ptr<PointSet>> clipPolygon(const PointSet& polygon, const double area[4]);
// Cuts a polygon at its deep pockets until every pocket is smaller than a w x h label.
std::vector<std::unique_ptr<PointSet>> splitPolygon(const PointSet& shape, double w, double h);

// Heap sort: a greater-than comparison sorts ascending, a less-than comparison descending.
template <typename T, typename Compare> void heapSort(std::vector<T>& items, Compare greater)
{
    const int n = static_cast<int>(items.size());
    auto siftDown = [&](int root, int end) {
        while (true) {
            int child = 2 * root + 1;
            if (child >= end)
                return;
            if (child + 1 < end && greater(items[child + 1], items[child]))
                ++child;
            if (!greater(items[child], items[root]))
                return;
            std::swap(items[root], items[child]);
            root = child;
        }
    };
    for (int i = n / 2 - 1; i >= 0; --i)
        siftDown(i, n);
    for (int end = n - 1; end > 0; --end) {
        std::swap(items[0], items[end]);
        siftDown(0, end);
    }
}

} // namespace geom
} // namespace lbl
