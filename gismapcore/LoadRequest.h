#pragma once

#include <geos/geom/Envelope.h>

namespace kpx {

class Source;

// One entry of the load queue: which source to load, for which map area. Empty when source is null.
struct LoadRequest
{
    geos::geom::Envelope envelope;
    Source* source = nullptr;
    // The view's resolution (metres per pixel) when the load was asked, so a loader never reads the view.
    double resolution = 0.0;
};

} // namespace kpx
