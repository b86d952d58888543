/*
 * Projects one coordinate per call through local copies and writes it back only on success. A
 * failure clears ok, which isDone turns into the end of the GEOS pass.
 */
#include "GeosProjector.h"

#include "Proj.h"

#include <geos/geom/CoordinateSequence.h>

namespace kpx {

GeosProjector::GeosProjector(Proj& proj, const ProjDef* source, const ProjDef* target)
    : proj(proj), source(source), target(target)
{
}

GeosProjector::~GeosProjector() = default;

void GeosProjector::filter_rw(geos::geom::CoordinateSequence& seq, std::size_t i)
{
    double x = seq.getX(i);
    double y = seq.getY(i);
    // The projection wants a z; a local zero serves it, and its result is dropped.
    double z = 0;
    ok = proj.project(source, target, &x, &y, &z, 1);
    if (!ok)
        return;
    seq.setOrdinate(i, geos::geom::CoordinateSequence::X, x);
    seq.setOrdinate(i, geos::geom::CoordinateSequence::Y, y);
}

void GeosProjector::filter_ro(const geos::geom::CoordinateSequence&, std::size_t) {}

bool GeosProjector::isDone() const
{
    return !ok;
}

bool GeosProjector::isGeometryChanged() const
{
    return true; // so that GEOS recomputes the envelope after the pass
}

} // namespace kpx
