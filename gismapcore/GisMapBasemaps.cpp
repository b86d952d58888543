/*
 * Builds the OpenStreetMap and Bing raster base maps and keeps their tiles in step with the view.
 * A load turns the visible area into tile keys, drops the tiles outside it, adds a feature for
 * each new one and announces it by signal. A tile request is answered from the raster cache or
 * passed to the download manager, and a good network reply is stored in that cache before it is
 * shown. Bing first needs a metadata reply, which fills in the tile address and starts another
 * load. Replies find their tile again by source name, feature id and tile key.
 */
#include "GisMap.h"

#include "BoundedJson.h"
#include "FeatureRaster.h"
#include "LayerRaster.h"
#include "MapLog.h"
#include "Source.h"
#include "TileImage.h"
#include "TileKey.h"
#include "TileMath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSet>

#include <cmath>

namespace kpx {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Sent as the attribute name of the metadata request, with id 0; replyReady accepts a reply only
// when both come back unchanged.
const QString kBingStartupTag = QStringLiteral("BingStartup");

// Gives an invalid QVariant when the descriptor lacks the name, and also when the name is listed
// but the value list is still too short to hold it.
QVariant setting(const Source* source, const QString& name)
{
    const int at = source->settingsDescriptor.indexOf(name);
    if (at < 0 || at >= source->settings.size())
        return QVariant();
    return source->settings.at(at);
}

// The fallback covers only a name the descriptor does not list. A listed name without a value
// reads as 0, since an invalid QVariant converts to 0.
int intSetting(const Source* source, const QString& name, int fallback)
{
    if (source->settingsDescriptor.indexOf(name) < 0)
        return fallback;
    return setting(source, name).toInt();
}

void setSetting(Source* source, const QString& name, const QVariant& value)
{
    const int at = source->settingsDescriptor.indexOf(name);
    if (at >= 0)
        MetadataDescriptor::setValue(source->settings, at, value);
}

// Builds the request address of one tile. Without subdomains the projected rectangle fills the
// address; otherwise replaceAlg picks the form: 0 appends a zoom/x/y path, 1 inserts a quadkey,
// and another value gives an empty string.
QString tileAddress(const QString& base, const QStringList& subdomains, int replaceAlg, int& counter,
                    const TileKey& key, const geos::geom::Envelope& projected)
{
    if (subdomains.isEmpty()) {
        // A bounding-box service: one 256 x 256 image for the tile's area.
        return base.arg(projected.getMinX(), 0, 'f')
            .arg(projected.getMinY(), 0, 'f')
            .arg(projected.getMaxX(), 0, 'f')
            .arg(projected.getMaxY(), 0, 'f')
            .arg(256)
            .arg(256);
    }
    // The counter moves before it is used, spreading requests over the hosts in turn: with a, b, c
    // and a counter of 0, the first tile goes to b, the next to c, then a.
    counter = (counter + 1) % subdomains.size();
    const QString& subdomain = subdomains.at(counter);
    if (replaceAlg == 0)
        return base.arg(subdomain) + QStringLiteral("/%1/%2/%3.png").arg(key.zoom).arg(key.x).arg(key.y);
    // The first arg fills %1 with the subdomain, the second fills %2 with the quadkey;
    // parseBingMetadata writes the markers in that order.
    if (replaceAlg == 1)
        return base.arg(subdomain).arg(tileQuadKey(key.x, key.y, key.zoom));
    return QString();
}

} // namespace

QString GisMap::osmBaseUrl()
{
    // Only the host has a marker here; tileAddress appends the path, such as /14/8800/5800.png for
    // zoom 14, x 8800, y 5800.
    return QStringLiteral("https://%1.tile.openstreetmap.org");
}

QString GisMap::bingMetadataUrl()
{
    // Asked over TLS: the reply carries the address every imagery tile is fetched from.
    return QStringLiteral("https://dev.virtualearth.net/REST/V1/Imagery/Metadata/Aerial?output=json&key=%1");
}

// The source gets a loader that calls back into this item, so it must not run once the item is
// gone. All settings are known at once, so the first load can already build addresses.
LayerRaster* GisMap::addOsmBasemap(bool downloadEnabled)
{
    Source* source = m_sources.createRasterSource(
        QStringLiteral("osm"), true,
        [this](WorkerThreadContextBase* context, Source* s, const geos::geom::Envelope& area) {
            return loadRasterSource(context, s, area);
        });
    source->settingsDescriptor.create(QStringLiteral("rasterid,levels,baseurl,subdomains,replacealg"));
    setSetting(source, QStringLiteral("rasterid"), 1);
    setSetting(source, QStringLiteral("levels"), 18);
    setSetting(source, QStringLiteral("baseurl"), osmBaseUrl());
    setSetting(source, QStringLiteral("subdomains"), QStringLiteral("a,b,c"));
    setSetting(source, QStringLiteral("replacealg"), 0);
    source->setDownloadEnabled(downloadEnabled);
    LayerRaster* layer = m_layers.createLayerRaster(QStringLiteral("osm"), source, QStringLiteral("basemap"));
    layer->settingsDescriptor.create(QStringLiteral("description"));
    MetadataDescriptor::setValue(layer->settings, 0, QStringLiteral("Open street map"));
    return layer;
}

// Leaves baseurl and subdomains without a value. The empty baseurl, together with the initapi
// name, is what makes loadRasterSource ask for the metadata first; applyBingMetadata fills both in
// later.
LayerRaster* GisMap::addBingBasemap(const QString& key, bool downloadEnabled)
{
    Source* source = m_sources.createRasterSource(
        QStringLiteral("bing"), true,
        [this](WorkerThreadContextBase* context, Source* s, const geos::geom::Envelope& area) {
            return loadRasterSource(context, s, area);
        });
    source->settingsDescriptor.create(
        QStringLiteral("rasterid,levels,baseurl,subdomains,replacealg,key,initapi"));
    setSetting(source, QStringLiteral("rasterid"), 2);
    setSetting(source, QStringLiteral("levels"), 19);
    setSetting(source, QStringLiteral("replacealg"), 1);
    setSetting(source, QStringLiteral("key"), key);
    setSetting(source, QStringLiteral("initapi"), bingMetadataUrl());
    source->setDownloadEnabled(downloadEnabled);
    LayerRaster* layer =
        m_layers.createLayerRaster(QStringLiteral("bing"), source, QStringLiteral("basemap"));
    layer->settingsDescriptor.create(QStringLiteral("description"));
    MetadataDescriptor::setValue(layer->settings, 0, QStringLiteral("Bing aerial"));
    return layer;
}

int GisMap::rasterZoomLevel(int first, int last, double latitude) const
{
    return rasterZoomLevel(first, last, latitude, m_view.resolution());
}

// Picks the first level whose pixels, in metres at this latitude (in radians), are no coarser than
// the resolution, with 5% tolerance. At the equator with resolution 10, level 13 has 19.1 and
// fails, while level 14 has 9.55 against a limit of 10.5 and is taken.
int GisMap::rasterZoomLevel(int first, int last, double latitude, double resolution)
{
    auto ground = [latitude](int p) { return std::cos(latitude) * 156543.03 / std::pow(2.0, p); };
    int result = first;
    for (int p = first; p <= last; ++p) {
        // The level found in the previous round is returned here; going on would overwrite it with
        // finer levels, which also pass the test.
        if (result != first)
            return result;
        if (resolution * 1.05 >= ground(p))
            result = p;
    }
    if (result != first)
        return result;
    // Reached when no level above first matched. For a view finer than the deepest level, such as
    // resolution 0.1 against 0.6 at level 18, this gives last, and the tiles are drawn enlarged.
    return ground(0) > resolution ? last : first;
}

// Brings the source's tiles in line with the area, given in the map projection. Returns false when
// there is no address to call yet or the area cannot be projected; the tiles already held then
// stay as they are. Images are not awaited: features are added first and filled when the cache or
// the network answers.
bool GisMap::loadRasterSource(WorkerThreadContextBase* context, Source* source,
                              const geos::geom::Envelope& area)
{
    Q_UNUSED(context)
    const QString baseUrl = setting(source, QStringLiteral("baseurl")).toString();
    const bool downloadEnabled = source->isDownloadEnabled();
    if (baseUrl.isEmpty() && source->settingsDescriptor.indexOf(QStringLiteral("initapi")) >= 0 &&
        downloadEnabled) {
        const QString key = setting(source, QStringLiteral("key")).toString();
        if (!key.isEmpty()) {
            qCDebug(lcMap) << "Chiedo chiave bing";
            const QString initApi = setting(source, QStringLiteral("initapi")).toString();
            // The key goes into the query as one value, whatever characters it holds.
            const QString encodedKey = QString::fromLatin1(QUrl::toPercentEncoding(key));
            emit askDownload(QUrl(initApi.arg(encodedKey)), VerbGet, kBingStartupTag, 0);
        } else {
            qCDebug(lcMap) << "Missing bing key!";
        }
        // This load ends without tiles; the metadata reply triggers a new one through replyReady.
        return false;
    }
    // An empty address stops the load only while downloads are on. With downloads off the load
    // goes on, because the cache can still supply tiles.
    if (baseUrl.isEmpty() && downloadEnabled) {
        qCDebug(lcMap) << "Missing url to call!";
        return false;
    }

    const int rasterId = intSetting(source, QStringLiteral("rasterid"), 9999);
    const int levels = intSetting(source, QStringLiteral("levels"), 18);
    // The fallback 2 matches no address form in tileAddress, so a source that has subdomains but
    // no replacealg gets empty addresses.
    const int replaceAlg = intSetting(source, QStringLiteral("replacealg"), 2);
    QStringList subdomains;
    // A descriptor without this name leaves the list empty, which selects the bounding-box form. A
    // listed but empty value does not: split then returns one empty part.
    if (source->settingsDescriptor.indexOf(QStringLiteral("subdomains")) >= 0) {
        const QStringList parts =
            setting(source, QStringLiteral("subdomains")).toString().split(QLatin1Char(','));
        for (const QString& part : parts)
            subdomains << part.trimmed();
    }

    const ProjDef mercator = m_view.mapProjection();
    geos::geom::Envelope lonLat;
    if (!m_proj.project(&mercator, &m_proj4326, area, lonLat))
        return false;
    // The middle latitude of the area stands for all of it, converted to radians for the cosine in
    // rasterZoomLevel.
    const double latitude = (lonLat.getMinY() + lonLat.getMaxY()) / 2.0 * kPi / 180.0;
    // The resolution travels with the load request; a load run by hand falls back to the view's.
    const double resolution = source->loadResolution() > 0 ? source->loadResolution() : m_view.resolution();
    const int zoom = rasterZoomLevel(1, levels, latitude, resolution);
    // Tiles along each side of the world at this zoom, for example 16384 at zoom 14.
    const int n = 1 << zoom;
    QVector<TileKey> tiles;
    tilesInEnvelope(tiles, lonLat, zoom, n);

    // Starts as every key the source holds; the loop takes out those still needed. Holding A and B
    // while needing B and C keeps B, makes C fresh and leaves A to be removed. The keys in tiles
    // must be distinct, as a repeated one would count as fresh the second time.
    QSet<TileKey> stale;
    source->tileKeys(stale);
    QVector<TileKey> fresh;
    for (const TileKey& key : tiles) {
        if (!stale.remove(key))
            fresh.append(key);
    }
    if (!stale.isEmpty())
        source->removeTiles(stale);

    int counter = 0;
    for (const TileKey& key : fresh) {
        geos::geom::Envelope tileArea;
        key.envelope(tileArea);
        geos::geom::Envelope projected;
        // A tile that cannot be projected is skipped alone; the rest of the area still loads.
        if (!m_proj.project(&m_proj4326, &mercator, tileArea, projected))
            continue;
        FeatureRaster* tile = source->createFeatureRaster(projected, 0);
        tile->setPixmap(m_sources.acquirePixmap());
        // The key must be on the feature before the request goes out, since the answer is accepted
        // only if raster id or key still match.
        tile->setTile(rasterId, key);
        source->addFeature(tile);
        QString address;
        if (downloadEnabled) {
            address = tileAddress(baseUrl, subdomains, replaceAlg, counter, key, projected);
            if (address.isEmpty())
                qCDebug(lcMap) << "theUrl.isEmpty()";
        }
        // Emitted even when the address is empty, because the request may be met from the cache.
        // The source name and feature id lead the answer back to this tile.
        emit askDownloadTiledImage(QUrl(address), VerbGet, source->name(), tile->id, rasterId, key.x, key.y,
                                   key.zoom);
    }
    return true;
}

// The trailing zeros take the places of raster id and tile x, y and zoom, which a plain request
// does not have.
void GisMap::enqueueDownload(QUrl url, eDownloadVerb verb, QString attrName, int attrId)
{
    m_download->download(url, verb, 0, attrName, attrId, 0, 0, 0, 0);
}

void GisMap::enqueueDownloadData(QUrl url, eDownloadVerb verb, QString attrName, int attrId, QByteArray data,
                                 QString contentType)
{
    m_download->downloadData(url, verb, 0, attrName, attrId, data, contentType);
}

// Tries the tile cache first and goes to the network only on a miss. Exceptions end in the log
// through guarded, and the request is then dropped.
void GisMap::enqueueDownloadTiledImage(QUrl url, eDownloadVerb verb, QString attrName, int attrId,
                                       int rasterId, int tileX, int tileY, int tileZ)
{
    guarded("kpx::GisMap::enqueueDownloadTiledImage", [&]() {
        Source* source = m_sources.getSource(attrName);
        if (rasterId != 0 && source && source->isRaster() && source->useTileCache() && m_raster.open()) {
            // The cache is read and the tile decoded before the source is locked, so the painter is
            // kept waiting only while the pixmap changes.
            int tileId = 0;
            QByteArray bytes;
            const bool served = m_raster.getTileId(rasterId, tileX, tileY, tileZ, tileId) && tileId != 0 &&
                                m_raster.getTile(tileId, bytes) && !bytes.isEmpty();
            QImage image;
            if (served)
                decodeTileImage(bytes, image); // left null when refused: the tile shows empty
            bool downloadEnabled = false;
            {
                SourceLocker locker(source);
                downloadEnabled = source->isDownloadEnabled();
                FeatureRaster* tile = served ? source->getFeatureRasterById(attrId) : nullptr;
                // The feature is looked up after the cache read, and a load may have changed the
                // source meanwhile. If the id is gone or now belongs to another tile, the image is
                // not applied.
                if (tile && tile->tileKey() == TileKey{tileX, tileY, tileZ}) {
                    tile->setImage(image);
                    source->touch();
                    updateThrottled();
                }
            }
            // Cached bytes settle the request even if the feature has gone or the image was
            // refused. A miss with downloads off ends here too, leaving the tile empty.
            if (served || !downloadEnabled)
                return;
        }
        m_download->download(url, verb, 1, attrName, attrId, rasterId, tileX, tileY, tileZ);
    });
}

// Returns true only once the tile is in the cache; a refused reply or an exception gives false.
bool GisMap::tiledImageReady(QNetworkReply* reply, QString attrName, int attrId, int rasterId, int tileX,
                             int tileY, int tileZ)
{
    bool handled = false;
    guarded("kpx::GisMap::tiledImageReady", [&]() {
        // Comes before every check so that a failed or refused reply also lets the next queued
        // download start; otherwise the queue could stall.
        m_download->startNextQueued();
        if (reply->error() != QNetworkReply::NoError || attrId == 0)
            return;
        Source* source = m_sources.getSource(attrName);
        if (!source || !source->isRaster() || !source->useTileCache())
            return;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return;
        // A server can answer 200 with an error page; without this test such text would go on to
        // the tile cache.
        if (!reply->header(QNetworkRequest::ContentTypeHeader).toString().startsWith(QLatin1String("image")))
            return;
        QByteArray body;
        if (rasterId == 0 || !DownloadManager::readBody(reply, body))
            return;
        int tileId = 0;
        QImage image;
        // Stores and decodes before the source is locked, which keeps the lock short. The tile
        // stays cached for later even when its feature has left the source.
        if (!m_raster.open() || !m_raster.getOrCreateTileId(rasterId, tileX, tileY, tileZ, tileId) ||
            !m_raster.createTile(tileId, body, &image))
            return;
        {
            SourceLocker locker(source);
            FeatureRaster* tile = source->getFeatureRasterById(attrId);
            if (tile && tile->rasterId() == rasterId) {
                if (tile->tileKey() == TileKey{tileX, tileY, tileZ}) {
                    tile->setImage(image);
                    source->touch();
                }
                updateThrottled();
            }
        }
        handled = true;
    });
    return handled;
}

// Handles only the Bing metadata reply; others return false, though they still advance the
// download queue.
bool GisMap::replyReady(QNetworkReply* reply, QString attrName, int attrId)
{
    bool handled = false;
    guarded("kpx::GisMap::replyReady", [&]() {
        m_download->startNextQueued();
        if (reply->error() != QNetworkReply::NoError || attrName != kBingStartupTag || attrId != 0 ||
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return;
        QByteArray body;
        if (!DownloadManager::readBody(reply, body) || !applyBingMetadata(body))
            return;
        // Must follow applyBingMetadata: the new load finds baseurl filled and goes on to the
        // tiles instead of asking for metadata again.
        requestLoadForView();
        handled = true;
    });
    return handled;
}

// Succeeds only with both an image address and at least one subdomain. An early refusal leaves the
// outputs untouched, but a reply lacking one of the two may already have changed them, so callers
// must check the result before using either.
bool GisMap::parseBingMetadata(const QByteArray& body, QString& imageUrl, std::vector<QString>& subdomains)
{
    QJsonDocument document;
    if (!boundedjson::readDocument(body, document) || !document.isObject())
        return false;
    const QJsonObject top = document.object();
    // The service reports its own status inside the body, apart from the HTTP status, and it must
    // be the number 200; a string is refused.
    const QJsonValue status = top.value(QStringLiteral("statusCode"));
    if (!status.isDouble() || status.toDouble() != 200.0)
        return false;
    QString url;
    std::vector<QString> names;
    // Missing or mistyped members turn into empty arrays or objects, so an incomplete reply falls
    // through to the final test. Only the first resource of the first set is read.
    const QJsonArray sets = top.value(QStringLiteral("resourceSets")).toArray();
    if (!sets.isEmpty()) {
        const QJsonArray resources = sets.first().toObject().value(QStringLiteral("resources")).toArray();
        if (!resources.isEmpty()) {
            const QJsonObject resource = resources.first().toObject();
            url = resource.value(QStringLiteral("imageUrl")).toString();
            const QJsonArray list = resource.value(QStringLiteral("imageUrlSubdomains")).toArray();
            for (const QJsonValue& v : list)
                names.push_back(v.toString());
        }
    }
    // The named markers become numbered ones for QString::arg in tileAddress:
    // {subdomain}/a{quadkey} is stored as %1/a%2, and t1 with 0231 gives t1/a0231.
    url.replace(QStringLiteral("{subdomain}"), QStringLiteral("%1"));
    url.replace(QStringLiteral("{quadkey}"), QStringLiteral("%2"));
    url.replace(QStringLiteral("{culture}"), QStringLiteral("%3"));
    imageUrl = url;
    if (!names.empty())
        subdomains = names;
    return !url.isEmpty() && !names.empty();
}

// Returns whether the body was usable, not whether a source changed: without a source named bing a
// good reply still gives true.
bool GisMap::applyBingMetadata(const QByteArray& body)
{
    QString url;
    std::vector<QString> names;
    if (!parseBingMetadata(body, url, names))
        return false;
    Source* source = m_sources.getSource(QStringLiteral("bing"));
    if (!source)
        return true;
    QStringList joined;
    for (const QString& name : names)
        joined << name;
    // A worker may be loading the source right now: write its settings under its lock word.
    SourceLocker locker(source);
    setSetting(source, QStringLiteral("baseurl"), url);
    // Stored as one comma-separated string, the form loadRasterSource splits again.
    setSetting(source, QStringLiteral("subdomains"), joined.join(QLatin1Char(',')));
    return true;
}

} // namespace kpx
