#pragma once

#include "TileMath.h"

#include <QBitArray>
#include <QByteArray>
#include <QImage>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <mutex>

class QSqlQuery;

namespace kpx {

// Local cache of downloaded raster tiles: "raster.db" in the per-user application data folder keeps
// the image bytes of every tile by raster id and tile address. Every statement runs under the
// cache's own mutex; the operations with a lock argument take it only when asked, so that they can
// run inside an operation that already holds it.
class RasterModel
{
public:
    RasterModel();
    ~RasterModel();
    RasterModel(const RasterModel&) = delete;
    RasterModel& operator=(const RasterModel&) = delete;

    bool open();
    bool createDbStructure();

    bool getTileIdLocking(int rasterId, int x, int y, int z, int& tileId, bool lock);
    bool getTileId(int rasterId, int x, int y, int z, int& tileId);
    bool createTileIdLocking(int rasterId, int x, int y, int z, int& tileId, bool lock);
    bool getOrCreateTileId(int rasterId, int x, int y, int z, int& tileId);
    bool existsTile(int tileId, bool lock);
    // Which tiles of one raster have their image stored, for ranges of columns and rows at successive
    // zooms (ranges[i] at firstZoom + i), read in one transaction with one query per zoom. stored[i]
    // has bit (x - x1) * (y2 - y1 + 1) + (y - y1) for tile (x, y): column by column and north to south,
    // like the tiles of an area. False when a query failed.
    bool storedTilesInRanges(int rasterId, int firstZoom, const QVector<TileRange>& ranges,
                             QVector<QBitArray>& stored);
    bool getTile(int tileId, QByteArray& bytes);
    // Stores (or replaces) a tile's image. Bytes that are not a tile's image are refused: an image
    // whose header gives another size than a tile's, without decoding it, or bytes that do not decode.
    // With `decoded`, the image decoded for the check is handed back.
    bool createTile(int tileId, QByteArray bytes, QImage* decoded = nullptr);
    void close();

    bool isOpened() const { return opened; }
    QString path() const { return databasePath; }
    QString connection() const { return connectionName; }

private:
    bool openLocked();
    bool logError(const char* operation, const QSqlQuery& query) const;

    std::mutex mutex;
    QSqlDatabase database;
    QString databasePath;
    QString connectionName;
    bool opened = false;
};

} // namespace kpx
