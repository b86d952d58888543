#pragma once

#include <geos/geom/GeometryFactory.h>
#include <geos/geom/PrecisionModel.h>

namespace kpx {

// A geometry factory that lives as long as the process, one per precision model and SRID.
//
// GEOS counts the geometries of a factory without atomics, and a factory made by
// GeometryFactory::create deletes itself when that count reaches zero after its owner let it go.
// Map geometries are made on load workers and dropped on the GUI thread (or the other way round),
// so a counted factory can be freed too early or never. These factories are never let go: their
// count may be off, but it decides nothing.
geos::geom::GeometryFactory* sharedGeometryFactory(const geos::geom::PrecisionModel& precision, int srid);

} // namespace kpx
