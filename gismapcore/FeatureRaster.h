#pragma once

#include "Feature.h"
#include "TileKey.h"

#include <QByteArray>
#include <QImage>

#include <atomic>

class QPixmap;

namespace kpx {

class SourceBagNotifications;

// A feature that carries one raster tile image. Its geometry is the tile's rectangle. The pixmap is
// either its own or lent by the source bag's pool; a lent pixmap always goes back to the pool, when
// it is replaced and when the tile is deleted.
class FeatureRaster : public Feature
{
public:
    FeatureRaster(int id, geos::geom::Geometry* geometry, SourceBagNotifications* pool);
    ~FeatureRaster() override;

    // With a pixmap: use it as a pooled one. With null: use a pixmap of the tile's own. Clears loaded.
    void setPixmap(QPixmap* pooled);
    // Loads a tile's image bytes into the pixmap (made when missing); marks the tile loaded even when
    // the bytes are refused (another size than a tile's, read from the header) or do not decode, and
    // leaves the pixmap empty then. True when the pixmap now holds the image.
    bool loadFromData(const QByteArray& bytes);
    // The same with an image already decoded and checked (a null image leaves the pixmap empty).
    bool setImage(const QImage& image);
    void setTile(int rasterId, const TileKey& key);

    QPixmap* pixmap() const { return m_pixmap; }
    bool isPooled() const { return m_pooled; }
    bool isLoaded() const { return m_loaded.load(std::memory_order_acquire); }
    int rasterId() const { return m_rasterId; }
    const TileKey& tileKey() const { return m_tileKey; }

private:
    void dropPixmap();

    QPixmap* m_pixmap = nullptr;
    bool m_pooled = false;
    std::atomic<bool> m_loaded{false};
    int m_rasterId = 0;
    TileKey m_tileKey;
    SourceBagNotifications* m_pool;
};

} // namespace kpx
