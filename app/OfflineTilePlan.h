#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

namespace geos {
namespace geom {
class Envelope;
}
} // namespace geos

namespace kpx {

class Proj;
class RasterModel;

// One step of an offline base-map download.
struct TileStep
{
    int kind = 0; // 0 the start-up step (always the first), 1 a tile
    int x = 0;
    int y = 0;
    int zoom = 0;
    int provider = 0; // 1 OpenStreetMap, 2 Bing, 0 any other; also the tile cache's raster id
};

// The plan of an offline download: for an area of the map, the start-up step and then, zoom by zoom
// over the provider's range, every tile the tile cache does not hold yet. The area is clamped to the
// map's bounds, and the tiles it covers are counted before any is listed: an area needing more tiles
// than the limit gives no plan at all. The tiles already stored are read with one query per zoom.
class OfflineTilePlan
{
public:
    enum eOutcome
    {
        PlanReady,
        PlanTooLarge,
        PlanFailed // the area or the tile cache could not be read
    };

    static constexpr qint64 kTileLimit = 100000;

    // The provider's id and zoom range: "osm" 1, zooms 0 to 18; "bing" 2, zooms 1 to 19; any other
    // name 0, zooms 0 to 19.
    static void providerRange(const QString& name, int& provider, int& firstZoom, int& lastZoom);

    // Plans the download of `area` (EPSG:3857) for a provider named in lower case; the cache must be open.
    eOutcome build(const geos::geom::Envelope& area, const QString& providerName, Proj& proj,
                   RasterModel& cache, qint64 tileLimit = kTileLimit);
    void clear();

    const QVector<TileStep>& steps() const { return m_steps; }
    // The tiles covering the area at every zoom of the provider, stored or not.
    qint64 areaTiles() const { return m_areaTiles; }

private:
    QVector<TileStep> m_steps;
    qint64 m_areaTiles = 0;
};

} // namespace kpx
