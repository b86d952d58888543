/*
 * Turns an area in web-mercator metres into an ordered list of download steps. build() clamps and
 * projects the area, works out one tile range per zoom, and gives up on a total over the limit
 * before it queries the cache or lists a tile. The ranges and the stored bits are both indexed by
 * zoom minus the provider's first zoom, so the two lists must stay in step.
 */
#include "OfflineTilePlan.h"

#include "AppLog.h"
#include "Proj.h"
#include "RasterModel.h"
#include "TileMath.h"

#include <QBitArray>
#include <algorithm>
#include <geos/geom/Envelope.h>

namespace kpx {

namespace {

// Half the width of the web-mercator world, metres.
constexpr double kWorldEdge = 20037508.342789244;

} // namespace

void OfflineTilePlan::providerRange(const QString& name, int& provider, int& firstZoom, int& lastZoom)
{
    if (name == QLatin1String("bing")) {
        provider = 2;
        firstZoom = 1;
        lastZoom = 19;
    } else if (name == QLatin1String("osm")) {
        provider = 1;
        firstZoom = 0;
        lastZoom = 18;
    } else {
        provider = 0;
        firstZoom = 0;
        lastZoom = 19;
    }
}

void OfflineTilePlan::clear()
{
    m_steps.clear();
    m_areaTiles = 0;
}

OfflineTilePlan::eOutcome OfflineTilePlan::build(const geos::geom::Envelope& area,
                                                 const QString& providerName, Proj& proj, RasterModel& cache,
                                                 qint64 tileLimit)
{
    clear();
    int provider = 0, firstZoom = 0, lastZoom = 0;
    providerRange(providerName, provider, firstZoom, lastZoom);

    // Beyond the map's bounds there are no tiles, and the projection would not give real latitudes.
    geos::geom::Envelope lonLat;
    // A null area skips the projection and leaves lonLat null as well.
    if (!area.isNull()) {
        const geos::geom::Envelope clamped(std::clamp(area.getMinX(), -kWorldEdge, kWorldEdge),
                                           std::clamp(area.getMaxX(), -kWorldEdge, kWorldEdge),
                                           std::clamp(area.getMinY(), -kWorldEdge, kWorldEdge),
                                           std::clamp(area.getMaxY(), -kWorldEdge, kWorldEdge));
        if (!proj.project(proj.getProjection(3857), proj.getProjection(4326), clamped, lonLat)) {
            qCWarning(lcApp) << "kpx::OfflineTilePlan::build"
                             << "the area cannot be projected";
            return PlanFailed;
        }
    }

    QVector<TileRange> ranges;
    for (int zoom = firstZoom; zoom <= lastZoom; ++zoom) {
        // 1 << zoom is the number of tiles along one side of the map: 8 at zoom 3, 524288 at zoom
        // 19.
        ranges.append(tileRangeInEnvelope(lonLat, zoom, 1 << zoom));
        m_areaTiles += ranges.last().count();
    }
    // An area needing exactly the limit still passes. On refusal m_areaTiles keeps the total,
    // while the steps stay empty.
    if (m_areaTiles > tileLimit) {
        qCInfo(lcApp) << "kpx::OfflineTilePlan::build"
                      << "the area needs" << m_areaTiles << "tiles, more than" << tileLimit;
        return PlanTooLarge;
    }

    QVector<QBitArray> stored;
    if (!cache.storedTilesInRanges(provider, firstZoom, ranges, stored)) {
        clear();
        return PlanFailed;
    }
    m_steps.reserve(int(m_areaTiles) + 1);
    // Added even when every tile is stored, so a ready plan is never empty.
    m_steps.append(TileStep{0, 0, 0, 0, provider});
    for (int zoom = firstZoom; zoom <= lastZoom; ++zoom) {
        const TileRange& range = ranges.at(zoom - firstZoom);
        const QBitArray& bits = stored.at(zoom - firstZoom);
        // Column by column, north to south: the order of the tiles of an area everywhere in the map,
        // and of the bits of the stored ones.
        int bit = 0;
        // bit advances for stored tiles too. With x 4 to 5 and y 2 to 4, tile (5, 2) is bit 3.
        for (int x = range.x1; x <= range.x2; ++x)
            for (int y = range.y1; y <= range.y2; ++y)
                if (!bits.testBit(bit++))
                    m_steps.append(TileStep{1, x, y, zoom, provider});
    }
    return PlanReady;
}

} // namespace kpx
