#pragma once
// The engine's light geometry: one point, one open line or one ring stored without its closing
// point, with its bounding box and, once computed, its convex hull.

#include <vector>

namespace lbl {

class PointSet
{
public:
    enum Kind
    {
        Unset = -1,
        Point = 0,
        Line = 1,
        Polygon = 3
    };

    PointSet() = default;
    PointSet(double px, double py);
    PointSet(int n, const double* xs, const double* ys, int kind = Polygon);
    virtual ~PointSet() = default;

    PointSet(const PointSet&) = default;
    PointSet& operator=(const PointSet&) = default;

    // A copy of the points from index first to index last, walking the ring forward.
    static PointSet* subRing(const PointSet& ring, int first, int last);

    bool hasCoordinates() const { return !x.empty(); }
    void computeBounds();
    void computeHull();
    void releaseCoordinates();

    int nbPoints = 0;
    std::vector<double> x;
    std::vector<double> y;
    std::vector<int> codes; // position relative to the placement area, only while clipping
    std::vector<int> hull;  // point indices, counter-clockwise from the lowest point
    int kind = Unset;
    PointSet* parent = nullptr;
    double xmin = 0;
    double xmax = 0;
    double ymin = 0;
    double ymax = 0;
};

} // namespace lbl
