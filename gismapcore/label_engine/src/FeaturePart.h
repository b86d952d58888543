#pragma once
// One simple part (point, line or polygon) read from a caller's geometry by the intake.

#include "PointSet.h"

#include <geos_c.h>

#include <memory>
#include <vector>

namespace lbl {

struct FeaturePart
{
    const GEOSGeometry* geometry = nullptr;
    int kind = PointSet::Unset;
    std::vector<double> x;
    std::vector<double> y;
    double xmin = 0;
    double ymin = 0;
    double xmax = 0;
    double ymax = 0;
    std::vector<std::unique_ptr<PointSet>> holes;

    int nbPoints() const { return static_cast<int>(x.size()); }
};

} // namespace lbl
