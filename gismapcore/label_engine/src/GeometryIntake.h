#pragma once
// Splits a caller's GEOS geometry into simple parts, cleans their rings and drops the parts that
// cannot carry a label.

#include "FeaturePart.h"

#include <geos_c.h>

#include <vector>

namespace lbl {

class GeometryIntake
{
public:
    // Throws InternalException::UnknownGeometry for a kind it cannot take.
    static std::vector<FeaturePart> read(const GEOSGeometry* geometry, const char* id);

    // Turns a ring counter-clockwise from its hull; false (with a warning) when the hull does not
    // tell the ring's direction.
    static bool orientRing(std::vector<double>& x, std::vector<double>& y);
    static bool ringCrossesItself(const std::vector<double>& x, const std::vector<double>& y);
};

} // namespace lbl
