/*
 * Keeps one tile's pixmap while it changes between borrowed and own. Every path that gives up a
 * pixmap goes through dropPixmap, which picks delete or return to the pool by m_pooled, so that
 * flag must change together with the pointer.
 */
#include "FeatureRaster.h"

#include "SourceBagNotifications.h"
#include "TileImage.h"

#include <QPixmap>

namespace kpx {

FeatureRaster::FeatureRaster(int id, geos::geom::Geometry* geometry, SourceBagNotifications* pool)
    : Feature(id, geometry), m_pool(pool)
{
}

FeatureRaster::~FeatureRaster()
{
    dropPixmap();
}

void FeatureRaster::dropPixmap()
{
    if (m_pixmap) {
        if (!m_pooled)
            delete m_pixmap;
        else if (m_pool)
            m_pool->releasePixmap(m_pixmap);
    }
    m_pixmap = nullptr;
    m_pooled = false;
}

void FeatureRaster::setPixmap(QPixmap* pooled)
{
    if (pooled) {
        // The same pixmap lent again must not go back to the pool while still in use here.
        if (pooled != m_pixmap)
            dropPixmap();
        m_pixmap = pooled;
        m_pooled = true;
    } else {
        // A pixmap of the tile's own is kept, with its old image, until setImage replaces it.
        if (m_pooled)
            dropPixmap();
        if (!m_pixmap)
            m_pixmap = new QPixmap();
        m_pooled = false;
    }
    m_loaded.store(false, std::memory_order_release);
}

bool FeatureRaster::loadFromData(const QByteArray& bytes)
{
    // An image of another size than a tile's (a cache filled before tiles were checked) is not
    // decoded at all.
    QImage image;
    decodeTileImage(bytes, image); // left null when refused
    return setImage(image);
}

bool FeatureRaster::setImage(const QImage& image)
{
    if (!m_pixmap) {
        m_pixmap = new QPixmap();
        m_pooled = false;
    }
    const bool ok = !image.isNull() && m_pixmap->convertFromImage(image);
    if (!ok)
        *m_pixmap = QPixmap();
    // Stored last: a thread that sees true through isLoaded also sees the finished pixmap.
    m_loaded.store(true, std::memory_order_release);
    return ok;
}

void FeatureRaster::setTile(int rasterId, const TileKey& key)
{
    m_rasterId = rasterId;
    m_tileKey = key;
}

} // namespace kpx
