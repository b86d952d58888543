#pragma once
// One candidate rectangle for a feature part's label, with its cost.

#include "RTree.h"

namespace lbl {

class Feature;
class PointSet;

class LabelPosition
{
public:
    // Corner 0 at (x0, y0); the rectangle is turned upright when the angle would put the text
    // upside down.
    LabelPosition(int id, double x0, double y0, double w, double h, double alpha, double cost,
                  Feature* feature);

    void boundingBox(double min[2], double max[2]) const;
    void centre(double* cx, double* cy) const;

    // Rectangles conflict when no edge of either separates them; touching ones do not, and
    // candidates of one feature part never do.
    bool conflictsWith(const LabelPosition& other) const;

    // What covering the obstacle adds to the cost; d is the label distance in map units.
    double obstaclePenalty(const PointSet& obstacle, double d) const;

    void insertInto(RTree<LabelPosition*>& tree);
    void removeFrom(RTree<LabelPosition*>& tree);

    int id;
    double cost;
    double x[4];
    double y[4];
    double alpha;
    Feature* feature;
    int partIndex = -1;
    int overlaps = 0;
    double w;
    double h;
};

} // namespace lbl
