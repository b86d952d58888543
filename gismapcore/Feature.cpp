/*
 * Holds the id and geometry pointer; destruction leaves the geometry alone.
 */
#include "Feature.h"

namespace kpx {

Feature::Feature(int id, geos::geom::Geometry* geometry) : id(id), geometry(geometry) {}

Feature::~Feature() = default;

} // namespace kpx
