#pragma once

#include "ProjDef.h"

#include <geos/geom/CoordinateSequenceFilter.h>

namespace kpx {

class Proj;

// Reprojects every coordinate of a geometry in place (x and y; z is left alone). The pass stops at
// the first coordinate that fails, leaving `ok` false; kpx::Proj::project runs it on a copy so that
// a failure never leaves a half-projected geometry behind.
class GeosProjector : public geos::geom::CoordinateSequenceFilter
{
public:
    GeosProjector(Proj& proj, const ProjDef* source, const ProjDef* target);
    ~GeosProjector() override;

    void filter_rw(geos::geom::CoordinateSequence& seq, std::size_t i) override;
    void filter_ro(const geos::geom::CoordinateSequence& seq, std::size_t i) override;
    bool isDone() const override;
    bool isGeometryChanged() const override;

    Proj& proj;
    const ProjDef* source;
    const ProjDef* target;
    bool ok = true;
};

} // namespace kpx
