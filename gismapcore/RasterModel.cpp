/*
 * Stores tile images in a SQLite file and finds them again in two steps: the tiles table turns a
 * raster id and a tile address into an integer id, and tile_bin holds the image bytes under that
 * id. open() comes first, since it picks the connection, prepares the file and creates the tables
 * that the queries rely on. A tile is then written by getOrCreateTileId followed by createTile,
 * and read by getTileId followed by getTile. One non-recursive mutex guards the connection, so
 * code that already holds it calls the variants with lock set to false.
 */
#include "RasterModel.h"

#include "DbErrorLog.h"
#include "MapLog.h"
#include "TileImage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>
#include <climits>

namespace kpx {

namespace {

const char* const kCreateTiles = "CREATE TABLE tiles (pkid integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                                 "pkid_raster integer not null,x integer not null,y integer not null,"
                                 "z integer not null)";
// One address has one id: a second insert of the same four values fails.
const char* const kCreateTilesIndex = "CREATE unique INDEX tiles_ix1 on tiles(pkid_raster,x,y,z)";
// The pkid here is the one from tiles, supplied by createTile. An address with a row in tiles but
// none here has an id and no stored image.
const char* const kCreateTileBin = "CREATE TABLE tile_bin (pkid integer PRIMARY KEY,content blob not null)";

// Two map items may each own a cache at the same time: the first takes the usual connection name,
// later ones a numbered one on the same file.
QString freeConnectionName()
{
    const QString base = QStringLiteral("RASTERDB");
    if (!QSqlDatabase::contains(base))
        return base;
    // With RASTERDB and RASTERDB_1 in use, i = 1 is skipped and RASTERDB_2 is returned.
    for (int i = 1;; ++i) {
        const QString name = QStringLiteral("%1_%2").arg(base).arg(i);
        if (!QSqlDatabase::contains(name))
            return name;
    }
}

} // namespace

// This name is provisional: openLocked replaces it with a free one when it adds the connection.
RasterModel::RasterModel() : connectionName(QStringLiteral("RASTERDB")) {}

// Qt wants no QSqlDatabase handle left when a connection is removed, so the member is reset before
// removeDatabase. A model that was never opened must remove nothing, as its provisional name may
// belong to another model.
RasterModel::~RasterModel()
{
    if (database.isValid()) {
        database.close();
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
    }
}

bool RasterModel::logError(const char* operation, const QSqlQuery& query) const
{
    logDbError(lcMap, operation, query);
    return false;
}

bool RasterModel::open()
{
    std::lock_guard<std::mutex> guard(mutex);
    return openLocked();
}

bool RasterModel::openLocked()
{
    if (opened)
        return true;
    // After a failed attempt the handle stays valid, so a retry reuses the connection instead of
    // adding another.
    if (!database.isValid()) {
        connectionName = freeConnectionName();
        database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        // A second cache on the same file may be writing: wait for it instead of failing at once.
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }

    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (location.isEmpty()) {
        qCDebug(lcMap) << "Could not obtain writable location.";
        return false;
    }
    qCDebug(lcMap) << location;
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(location);
    const QString path = location + QStringLiteral("/raster.db");
    {
        // Create the file first so that it is the owner's alone before SQLite writes anything into it.
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::ReadWrite))
            file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    database.setDatabaseName(path);
    if (!database.open()) {
        qCDebug(lcMap) << "Error: connection with database fail";
        return false;
    }
    databasePath = path;
    qCDebug(lcMap) << "Raster: connection ok";
    // opened becomes true only with both tables in place; if creating them fails, the next open()
    // goes through these steps again.
    opened = createDbStructure();
    return opened;
}

// Takes no lock itself; openLocked calls it with the mutex held. Only missing tables are created,
// so existing tiles survive a restart.
bool RasterModel::createDbStructure()
{
    const QStringList tables = database.tables();
    QSqlQuery query(database);
    bool result = true;
    if (!tables.contains(QStringLiteral("tiles")))
        result = query.exec(QString::fromLatin1(kCreateTiles)) &&
                 query.exec(QString::fromLatin1(kCreateTilesIndex));
    if (result && !tables.contains(QStringLiteral("tile_bin")))
        result = query.exec(QString::fromLatin1(kCreateTileBin));
    if (!result)
        return logError("kpx::RasterModel::createDbStructure", query);
    return true;
}

// True means that the query ran, not that the tile was found: an unknown address gives true with
// tileId 0. Ids start at 1, so 0 cannot be a real one. Passing lock as true while this thread
// holds the mutex would deadlock.
bool RasterModel::getTileIdLocking(int rasterId, int x, int y, int z, int& tileId, bool lock)
{
    tileId = 0;
    std::unique_lock<std::mutex> guard(mutex, std::defer_lock);
    if (lock)
        guard.lock();
    QSqlQuery query(database);
    query.prepare(QStringLiteral("select pkid from tiles where pkid_raster=:1 and x=:2 and y=:3 and z=:4"));
    query.addBindValue(rasterId);
    query.addBindValue(x);
    query.addBindValue(y);
    query.addBindValue(z);
    if (!query.exec())
        return logError("kpx::RasterModel::getTileIdLocking", query);
    if (query.next())
        tileId = query.value(0).toInt();
    return true;
}

bool RasterModel::getTileId(int rasterId, int x, int y, int z, int& tileId)
{
    return getTileIdLocking(rasterId, x, y, z, tileId, true);
}

// The new id is read back by address with a second select. If the address already exists, the
// unique index rejects the insert and the result is false with tileId 0.
bool RasterModel::createTileIdLocking(int rasterId, int x, int y, int z, int& tileId, bool lock)
{
    tileId = 0;
    std::unique_lock<std::mutex> guard(mutex, std::defer_lock);
    if (lock)
        guard.lock();
    QSqlQuery query(database);
    query.prepare(QStringLiteral("insert into tiles(pkid_raster,x,y,z) values(:1,:2,:3,:4)"));
    query.addBindValue(rasterId);
    query.addBindValue(x);
    query.addBindValue(y);
    query.addBindValue(z);
    if (!query.exec())
        return logError("kpx::RasterModel::createTileIdLocking", query);
    query.finish();
    return getTileIdLocking(rasterId, x, y, z, tileId, false);
}

bool RasterModel::getOrCreateTileId(int rasterId, int x, int y, int z, int& tileId)
{
    // One lock spans the lookup and the insert; otherwise two threads could both miss the address
    // and the second insert would fail on the unique index.
    std::lock_guard<std::mutex> guard(mutex);
    if (!getTileIdLocking(rasterId, x, y, z, tileId, false))
        return false;
    if (tileId != 0)
        return true;
    return createTileIdLocking(rasterId, x, y, z, tileId, false);
}

// False covers both a missing image and a failed query; the latter is also logged.
bool RasterModel::existsTile(int tileId, bool lock)
{
    std::unique_lock<std::mutex> guard(mutex, std::defer_lock);
    if (lock)
        guard.lock();
    QSqlQuery query(database);
    query.prepare(QStringLiteral("select count(*) from tile_bin where pkid=:1"));
    query.addBindValue(tileId);
    if (!query.exec())
        return logError("kpx::RasterModel::existsTile", query);
    return query.next() && query.value(0).toInt() > 0;
}

bool RasterModel::storedTilesInRanges(int rasterId, int firstZoom, const QVector<TileRange>& ranges,
                                      QVector<QBitArray>& stored)
{
    stored.clear();
    stored.resize(ranges.size());
    for (int i = 0; i < ranges.size(); ++i) {
        // QBitArray is indexed by int, so the tile count has to fit before the casts below.
        if (ranges.at(i).count() > qint64(INT_MAX)) {
            qCWarning(lcMap) << "kpx::RasterModel::storedTilesInRanges"
                             << "a range of" << ranges.at(i).count() << "tiles is too large";
            return false;
        }
        stored[i].resize(int(ranges.at(i).count()));
    }
    std::lock_guard<std::mutex> guard(mutex);
    // One read for all zooms: the cache is locked and checked once, not once per zoom.
    const bool inTransaction = database.transaction();
    bool ok = true;
    {
        // The query lives in its own block so that it is destroyed before the commit, with no
        // statement still active.
        QSqlQuery query(database);
        query.setForwardOnly(true);
        // One row per column with the rows of its stored tiles as one list, both relative to the
        // range's first: a row per tile would cost far more to hand over than finding the tiles does.
        ok = query.prepare(QStringLiteral("select t.x-?,cast(group_concat(t.y-?) as blob) from tiles t "
                                          "join tile_bin b on b.pkid=t.pkid where t.pkid_raster=? "
                                          "and t.x between ? and ? and t.y between ? and ? and t.z=? "
                                          "group by t.x"));
        for (int i = 0; ok && i < ranges.size(); ++i) {
            const TileRange& range = ranges.at(i);
            // An empty range keeps its empty bit array, so stored[i] still belongs to ranges[i].
            if (range.count() == 0)
                continue;
            // The placeholders are positional: the first two are the offsets subtracted in the
            // select list, ahead of the raster id.
            query.addBindValue(range.x1);
            query.addBindValue(range.y1);
            query.addBindValue(rasterId);
            query.addBindValue(range.x1);
            query.addBindValue(range.x2);
            query.addBindValue(range.y1);
            query.addBindValue(range.y2);
            query.addBindValue(firstZoom + i);
            ok = query.exec();
            const qint64 rows = qint64(range.y2) - range.y1 + 1;
            const qint64 columns = qint64(range.x2) - range.x1 + 1;
            QBitArray& bits = stored[i];
            while (ok && query.next()) {
                // For columns 10 to 11 and rows 20 to 22, rows is 3. Tile (11, 21) arrives as
                // column 1 with "1" in its list and sets bit 1 * 3 + 1 = 4.
                const qint64 column = query.value(0).toLongLong();
                const QByteArray list = query.value(1).toByteArray();
                if (column < 0 || column >= columns)
                    continue;
                qint64 row = 0;
                bool digits = false;
                for (int at = 0; at <= list.size(); ++at) {
                    // A comma is assumed after the last byte so that the final number is stored
                    // like the others.
                    const char c = at < list.size() ? list.at(at) : ',';
                    if (c >= '0' && c <= '9') {
                        // A number past the range stops growing: it is dropped at its end.
                        if (row < rows)
                            row = row * 10 + (c - '0');
                        digits = true;
                        continue;
                    }
                    if (digits && row < rows)
                        bits.setBit(int(column * rows + row));
                    row = 0;
                    digits = false;
                }
            }
        }
        if (!ok)
            logError("kpx::RasterModel::storedTilesInRanges", query);
    }
    if (inTransaction)
        database.commit();
    // Bits set before a failure are discarded, so a partial answer cannot pass for a full one.
    if (!ok)
        stored.clear();
    return ok;
}

// A tile without a stored image gives true and empty bytes; false is kept for a failed query.
bool RasterModel::getTile(int tileId, QByteArray& bytes)
{
    bytes.clear();
    std::lock_guard<std::mutex> guard(mutex);
    QSqlQuery query(database);
    query.prepare(QStringLiteral("select content from tile_bin where pkid=:1"));
    query.addBindValue(tileId);
    if (!query.exec())
        return logError("kpx::RasterModel::getTile", query);
    if (query.next())
        bytes = query.value(0).toByteArray();
    return true;
}

bool RasterModel::createTile(int tileId, QByteArray bytes, QImage* decoded)
{
    // An error page, a truncated body or an image of another size must not be kept as if it were the
    // tile; an oversized one is refused from its header, before it is decoded.
    QImage image;
    QString why;
    if (!decodeTileImage(bytes, image, &why)) {
        qCWarning(lcMap).noquote() << "kpx::RasterModel::createTile" << why << "- tile" << tileId
                                   << "not stored";
        return false;
    }
    // Taken only after decoding, so that other threads can use the cache meanwhile.
    std::lock_guard<std::mutex> guard(mutex);
    if (!database.transaction()) {
        logDbError(lcMap, "kpx::RasterModel::createTile", database.lastError());
        return false;
    }
    QSqlQuery query(database);
    // Delete and insert form one transaction: if the insert fails, the rollback brings the
    // previous image back.
    query.prepare(QStringLiteral("delete from tile_bin where pkid=:1"));
    query.addBindValue(tileId);
    bool ok = query.exec();
    if (ok) {
        query.prepare(QStringLiteral("insert into tile_bin(pkid,content) values(:1,:2)"));
        query.addBindValue(tileId);
        query.addBindValue(bytes);
        ok = query.exec();
    }
    if (!ok) {
        logError("kpx::RasterModel::createTile", query);
        query.finish();
        database.rollback();
        return false;
    }
    query.finish();
    if (!database.commit()) {
        logDbError(lcMap, "kpx::RasterModel::createTile", database.lastError());
        database.rollback();
        return false;
    }
    // Filled only after the commit, so on failure the caller's image is left as it was.
    if (decoded)
        *decoded = std::move(image);
    return true;
}

void RasterModel::close()
{
    std::lock_guard<std::mutex> guard(mutex);
    database.close();
}

} // namespace kpx
