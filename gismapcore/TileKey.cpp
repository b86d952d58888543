/*
 * Turns a tile address into degrees; row y + 1 gives the southern edge.
 */
#include "TileKey.h"

#include "TileMath.h"

#include <geos/geom/Envelope.h>

namespace kpx {

void TileKey::envelope(geos::geom::Envelope& out) const
{
    out.init(tileXToLon(x, zoom), tileXToLon(x + 1, zoom), tileYToLat(y + 1, zoom), tileYToLat(y, zoom));
}

} // namespace kpx
