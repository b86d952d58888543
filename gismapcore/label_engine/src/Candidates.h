#pragma once
// Candidate rectangles for one feature part: around a point, along a line, inside a polygon.

#include "LabelPosition.h"

#include <vector>

namespace lbl {

class Feature;
class PointSet;

using CandidateList = std::vector<LabelPosition>;

class Candidates
{
public:
    // n positions around (px, py) for a w x h label at distance d, the corner positions cheapest.
    static CandidateList aroundPoint(Feature* feature, double px, double py, double w, double h, double d,
                                     int n);
    // Positions along an open polyline; two per position (above and below) when bothSides is set.
    static CandidateList alongLine(Feature* feature, const PointSet& line, double w, double h, double d,
                                   bool bothSides);
    // Positions on a grid inside the polygon; free orientation follows the pieces' boxes.
    static CandidateList insidePolygon(Feature* feature, const PointSet& shape, double w, double h,
                                       bool horizontal, double labelWidthGiven, double labelHeightGiven);
};

} // namespace lbl
