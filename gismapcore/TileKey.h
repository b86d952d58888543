#pragma once

#include <QHashFunctions>

namespace geos {
namespace geom {
class Envelope;
}
} // namespace geos

namespace kpx {

// Address of one 256 x 256 web-map tile: column x from longitude -180 eastward, row y from the
// northern edge southward, at zoom level zoom.
struct TileKey
{
    int x = 0;
    int y = 0;
    int zoom = 0;

    void clear() { x = y = zoom = 0; }
    // The tile's area in longitude (x) and latitude (y), degrees.
    void envelope(geos::geom::Envelope& out) const;

    bool operator==(const TileKey& other) const { return x == other.x && y == other.y && zoom == other.zoom; }
    bool operator!=(const TileKey& other) const { return !(*this == other); }
};

inline uint qHash(const TileKey& key, uint seed = 0)
{
    return ::qHash(key.x + key.y + key.zoom, seed);
}

} // namespace kpx
