/*
 * Builds small coordinate sets and derives their bounding box and convex hull. The box is stored
 * apart from the coordinates and so outlives releaseCoordinates, whereas computeBounds and
 * computeHull need the coordinates and must run before it.
 */
#include "PointSet.h"

#include "GeomFunctions.h"

#include <algorithm>

namespace lbl {

PointSet::PointSet(double px, double py)
    : nbPoints(1), x{px}, y{py}, kind(Point), xmin(px), xmax(px), ymin(py), ymax(py)
{
}

PointSet::PointSet(int n, const double* xs, const double* ys, int kind_)
    : nbPoints(n), x(xs, xs + n), y(ys, ys + n), kind(kind_)
{
    computeBounds();
}

PointSet* PointSet::subRing(const PointSet& ring, int first, int last)
{
    auto* piece = new PointSet();
    const int n = ring.nbPoints;
    // The index wraps at the end of the ring: with 5 points, first 3 and last 1 copy points 3, 4,
    // 0 and 1.
    for (int i = first;; i = (i + 1) % n) {
        piece->x.push_back(ring.x[i]);
        piece->y.push_back(ring.y[i]);
        if (i == last)
            break;
    }
    piece->nbPoints = static_cast<int>(piece->x.size());
    piece->kind = ring.kind;
    piece->computeBounds();
    return piece;
}

void PointSet::computeBounds()
{
    if (x.empty())
        return;
    xmin = xmax = x[0];
    ymin = ymax = y[0];
    for (std::size_t i = 1; i < x.size(); ++i) {
        xmin = std::min(xmin, x[i]);
        xmax = std::max(xmax, x[i]);
        ymin = std::min(ymin, y[i]);
        ymax = std::max(ymax, y[i]);
    }
}

void PointSet::computeHull()
{
    hull = geom::convexHull(nbPoints, x.data(), y.data());
}

void PointSet::releaseCoordinates()
{
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<double>().swap(x);
    std::vector<double>().swap(y);
    std::vector<int>().swap(codes);
}

} // namespace lbl
