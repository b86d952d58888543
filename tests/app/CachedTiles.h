#pragma once
// Fills the raster tile cache with drawn base-map tiles around the map fixture, so that a map working
// offline shows a base map without any download.

#include "MapFixture.h"
#include "Proj.h"
#include "RasterModel.h"
#include "TileKey.h"
#include "TileMath.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <geos/geom/Envelope.h>

namespace testutils {

inline QByteArray drawnTile(const kpx::TileKey& key)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(238, 236, 226));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Blocks and streets that line up across tiles: a 64-pixel pattern in world pixels.
    const int ox = (key.x * 256) % 128, oy = (key.y * 256) % 128;
    p.setPen(Qt::NoPen);
    for (int bx = -ox; bx < 256; bx += 128) {
        for (int by = -oy; by < 256; by += 128) {
            const bool park = ((key.x * 2 + (bx + ox) / 128) + (key.y * 2 + (by + oy) / 128)) % 7 == 0;
            p.setBrush(park ? QColor(200, 228, 190) : QColor(225, 219, 208));
            p.drawRoundedRect(QRectF(bx + 10, by + 10, 108, 108), 6, 6);
        }
    }
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Tiles of raster `rasterId` covering the fixture with a margin, at the given zoom levels.
inline bool cacheFixtureTiles(int rasterId, int firstZoom, int lastZoom)
{
    kpx::Proj proj;
    geos::geom::Envelope area(MapFixture::nodeX(0) - 1500, MapFixture::nodeX(MapFixture::kColumns) + 1500,
                              MapFixture::nodeY(0) - 1000, MapFixture::nodeY(MapFixture::kRows) + 1000);
    geos::geom::Envelope lonLat;
    if (!proj.project(proj.getProjection(3857), proj.getProjection(4326), area, lonLat))
        return false;
    kpx::RasterModel cache;
    if (!cache.open())
        return false;
    for (int zoom = firstZoom; zoom <= lastZoom; ++zoom) {
        QVector<kpx::TileKey> keys;
        kpx::tilesInEnvelope(keys, lonLat, zoom, 1 << zoom);
        for (const kpx::TileKey& key : keys) {
            int id = 0;
            if (!cache.getOrCreateTileId(rasterId, key.x, key.y, key.zoom, id) ||
                !cache.createTile(id, drawnTile(key)))
                return false;
        }
    }
    cache.close();
    return true;
}

} // namespace testutils
