/*
 * Converts between degrees and tile numbers and lists the tiles that cover an area. The
 * conversions to tile numbers may give a column or row outside the map; tileRangeInEnvelope clamps
 * them to 0 .. n - 1, and tilesInEnvelope expands that range into keys.
 */
#include "TileMath.h"

#include <geos/geom/Envelope.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace kpx {

namespace {

constexpr double kPi = 3.141592653589793;

// floor() to int without undefined behaviour for values beyond int (poles, huge zooms, NaN).
int floorToInt(double v)
{
    if (std::isnan(v))
        return 0;
    v = std::floor(v);
    if (v <= double(INT_MIN))
        return INT_MIN;
    if (v >= double(INT_MAX))
        return INT_MAX;
    return int(v);
}

double tilesPerSide(int z)
{
    return std::pow(2.0, z);
}

} // namespace

int lonToTileX(double lon, int z)
{
    // Longitude 0 at zoom 1 gives 180 / 360 * 2 = 1. Longitude 180 gives n, one past the last
    // column.
    return floorToInt((lon + 180.0) / 360.0 * tilesPerSide(z));
}

int latToTileY(double lat, int z)
{
    const double r = lat * kPi / 180.0;
    return floorToInt((1.0 - std::log(std::tan(r) + 1.0 / std::cos(r)) / kPi) * 0.5 * tilesPerSide(z));
}

double tileXToLon(int x, int z)
{
    return x / tilesPerSide(z) * 360.0 - 180.0;
}

double tileYToLat(int y, int z)
{
    // b is the mercator ordinate, from pi at row 0 down to -pi at row n; the arctangent of its
    // hyperbolic sine is the latitude.
    const double b = kPi - 6.283185307179586 * y / tilesPerSide(z);
    return std::atan((std::exp(b) - std::exp(-b)) * 0.5) * 57.29577951308232;
}

QString tileQuadKey(int x, int y, int zoom)
{
    QString key;
    for (int level = zoom; level > 0; --level) {
        // Shifting by 32 or more bits is undefined, so such levels give the digit 0. Example: x =
        // 1, y = 2 at zoom 2 gives "21".
        const unsigned bit = level <= 32 ? 1u << (level - 1) : 0u;
        char digit = '0';
        if (unsigned(x) & bit)
            digit += 1;
        if (unsigned(y) & bit)
            digit += 2;
        key.append(QLatin1Char(digit));
    }
    return key;
}

TileRange tileRangeInEnvelope(const geos::geom::Envelope& area, int zoom, int n)
{
    TileRange range;
    if (area.isNull() || n <= 0)
        return range;
    int x1 = lonToTileX(area.getMinX(), zoom);
    int x2 = lonToTileX(area.getMaxX(), zoom);
    int y1 = latToTileY(area.getMinY(), zoom);
    int y2 = latToTileY(area.getMaxY(), zoom);
    if (x1 > x2)
        std::swap(x1, x2);
    // Rows grow southward, so the smaller latitude gave the larger row.
    if (y1 > y2)
        std::swap(y1, y2);
    // An area wholly outside the map ends up on the nearest edge tiles, not in an empty range.
    range.x1 = std::clamp(x1, 0, n - 1);
    range.x2 = std::clamp(x2, 0, n - 1);
    range.y1 = std::clamp(y1, 0, n - 1);
    range.y2 = std::clamp(y2, 0, n - 1);
    return range;
}

int tilesInEnvelope(QVector<TileKey>& keys, const geos::geom::Envelope& area, int zoom, int n)
{
    keys.clear();
    const TileRange range = tileRangeInEnvelope(area, zoom, n);
    for (int x = range.x1; x <= range.x2; ++x)
        for (int y = range.y1; y <= range.y2; ++y)
            keys.append(TileKey{x, y, zoom});
    return keys.size();
}

} // namespace kpx
