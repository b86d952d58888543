#pragma once

#include <geos/geom/Envelope.h>

namespace kpx {

class Source;

// One entry of the load queue: which source to load, for which map area. Empty when source is null.
struct LoadRequest
{
    geos::geom::Envelope envelope;
    Source* source = nullptr;
};

} // namespace kpx
