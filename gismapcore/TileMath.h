#pragma once

#include "TileKey.h"

#include <QString>
#include <QVector>

namespace geos {
namespace geom {
class Envelope;
}
} // namespace geos

namespace kpx {

// Web-mercator tile arithmetic; angles in degrees, n = 2^z tiles per side.
int lonToTileX(double lon, int z);
int latToTileY(double lat, int z);
// Western edge of column x and northern edge of row y.
double tileXToLon(int x, int z);
double tileYToLat(int y, int z);
// Bing quadkey: one digit per level, the most significant level first; empty at zoom 0.
QString tileQuadKey(int x, int y, int zoom);
// Keys of the tiles covering a longitude/latitude area, column by column and north to south within a
// column; n is 2^zoom. Returns their number.
int tilesInEnvelope(QVector<TileKey>& keys, const geos::geom::Envelope& area, int zoom, int n);

// The columns x1 .. x2 and rows y1 .. y2 of the same tiles, without listing them; empty for a null area.
struct TileRange
{
    int x1 = 0;
    int x2 = -1;
    int y1 = 0;
    int y2 = -1;
    // The number of tiles, which can exceed an int at the deepest zooms.
    qint64 count() const { return x2 < x1 || y2 < y1 ? 0 : qint64(x2 - x1 + 1) * qint64(y2 - y1 + 1); }
};
TileRange tileRangeInEnvelope(const geos::geom::Envelope& area, int zoom, int n);

} // namespace kpx
