// Raster base maps against a real HTTP server on 127.0.0.1: tiles loaded by a load worker, downloaded
// with subdomain rotation, stored in the tile cache and shown; cache hits without a request; replies
// that are no image; downloads switched off; the imagery metadata start-up; the zoom level choice; the
// loader keeping the tiles a new view still covers.

#include "FeatureRaster.h"
#include "GisMap.h"
#include "LayerBag.h"
#include "LayerRaster.h"
#include "MetadataDescriptor.h"
#include "RasterModel.h"
#include "Source.h"
#include "SourceBag.h"
#include "TestLimit.h"
#include "TestUtils.h"
#include "TileHttpServer.h"
#include "TileMath.h"
#include "WorkerLoadThread.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrlQuery>
#include <QtTest>

#include <cmath>
#include <tuple>

namespace {

// Turns the latitudes of the zoomLevel rows, given in degrees, into the radians that
// rasterZoomLevel takes.
constexpr double kPi = 3.14159265358979323846;

// A map that can be completed without a QML engine.
class TestMap : public kpx::GisMap
{
public:
    using kpx::GisMap::componentComplete;

    // Counts, on the GUI thread, the loads the workers report from now on. A report is queued after
    // the tiles its load handed to the GUI thread, so once it is counted they have all been served.
    void countLoadReports()
    {
        // Reaches just the workers that are in m_workers at this moment, so call it after
        // setLoadWorkers and before componentComplete; a load reported earlier is not counted. The
        // queued connection with this map as context runs the lambda on the map's thread, not on
        // the worker's.
        for (kpx::WorkerLoadThread* worker : qAsConst(m_workers))
            connect(
                worker, &kpx::WorkerLoadThread::resultReady, this, [this] { ++loadReports; },
                Qt::QueuedConnection);
    }
    // A plain int is enough, because the lambda that raises it runs on the same thread as the test
    // that reads it. It stays 0 unless countLoadReports was called.
    int loadReports = 0;
};

void setSetting(kpx::Source* source, const QString& name, const QVariant& value)
{
    // Settings are held by position, so the name is first looked up in the descriptor of the same
    // source. No source lock is taken here: callers change settings before componentComplete, or
    // on a LoaderMap, where the load runs on the test's own thread.
    kpx::MetadataDescriptor::setValue(source->settings, source->settingsDescriptor.indexOf(name), value);
}

// One tile download as the server saw it, taken apart from its path by tileRequests.
struct Request
{
    // May be empty, since the pattern accepts a path with nothing between the two slashes.
    QString subdomain;
    int zoom, x, y;
};

// Picks the tile downloads out of the paths a server recorded and returns them in a fixed order.
// Paths of another form are skipped, so the size of the result is the number of tile requests and
// not of all requests.
QVector<Request> tileRequests(const QStringList& paths)
{
    QVector<Request> result;
    // The first folder may be any word, so the same pattern serves the /tiles and the /text
    // addresses. For example /tiles/b/15/17221/11722.png gives subdomain b, zoom 15, x 17221 and y
    // 11722.
    const QRegularExpression re(QStringLiteral("^/\\w+/(\\w*)/(\\d+)/(\\d+)/(\\d+)\\.png$"));
    for (const QString& path : paths) {
        const auto m = re.match(path);
        if (m.hasMatch())
            result.append(
                {m.captured(1), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()});
    }
    // Downloads may reach the server in another order than they were asked for. Sorting by column
    // and then by row gives the order in which the rotation check of downloadCacheAndShow expects
    // the subdomains, so a change of this order breaks that check. Zoom takes no part in the
    // comparison.
    std::sort(result.begin(), result.end(), [](const Request& a, const Request& b) {
        return std::make_pair(a.x, a.y) < std::make_pair(b.x, b.y);
    });
    return result;
}

// Counts the tiles whose image has arrived, as opposed to tileCount, which also counts those still
// waiting. Tests poll this until both numbers agree. The source stays locked during the count
// because a load worker may be changing its features; do not return between lock and unlock, or
// the source stays locked.
int loadedTiles(kpx::GisMap& map, const QString& name)
{
    kpx::Source* source = map.sourceBag().getSource(name);
    map.sourceBag().lockSource(source);
    QVector<int> ids;
    // The envelope takes min x, max x, min y, max y. A thousand million metres each way is far
    // beyond the web-mercator world, which ends near 20037508, so no tile is left out.
    source->search(geos::geom::Envelope(-1e9, 1e9, -1e9, 1e9), ids, nullptr);
    int loaded = 0;
    for (int id : ids) {
        kpx::FeatureRaster* tile = source->getFeatureRasterById(id);
        // A feature may exist before its image does, so the loaded flag, the pixmap pointer and
        // the pixmap's content are tested in that order, the pointer before it is used.
        if (tile && tile->isLoaded() && tile->pixmap() && !tile->pixmap()->isNull())
            ++loaded;
    }
    map.sourceBag().unlockSource(source);
    return loaded;
}

// Counts the tile features whether or not they have an image. It becomes positive once a load has
// created tiles, which is what the tests wait for before they compare anything.
int tileCount(kpx::GisMap& map, const QString& name)
{
    kpx::Source* source = map.sourceBag().getSource(name);
    map.sourceBag().lockSource(source);
    const int n = source->countFeatures();
    map.sourceBag().unlockSource(source);
    return n;
}

// Paints the item directly, without a scene or window, into an image of the item's own size. Give
// the map a size first, since a QPainter cannot draw on an empty image.
QImage renderMap(kpx::GisMap& map)
{
    QImage image(int(map.width()), int(map.height()), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    map.paint(&painter);
    return image;
}

// Centre of the view at a longitude/latitude, zoom 15, 256 x 256 pixels.
void placeView(kpx::GisMap& map, double lon, double lat)
{
    // The size comes first, so that the view already has its 256 x 256 pixels when the centre is
    // set.
    map.setSize(QSizeF(256, 256));
    QPointF centre;
    // The map works in web-mercator metres: longitude 2.35 becomes x of about 261601. A failed
    // check returns from this helper alone; the calling test is marked as failed but runs on.
    QVERIFY(map.proj().project(map.proj().getProjection(4326), map.proj().getProjection(3857),
                               QPointF(lon, lat), centre));
    map.setCenter(centre.x(), centre.y());
}

// The tiles of a raster source: tile address to feature id.
QMap<std::tuple<int, int, int>, int> tilesById(kpx::GisMap& map, const QString& name)
{
    // Takes no lock, unlike loadedTiles, so use it with a LoaderMap, whose loads run on the
    // calling thread. Entries are sorted by x, then y, then zoom.
    QMap<std::tuple<int, int, int>, int> result;
    kpx::Source* source = map.sourceBag().getSource(name);
    QVector<int> ids;
    source->search(geos::geom::Envelope(-1e9, 1e9, -1e9, 1e9), ids, nullptr);
    for (int id : ids) {
        const kpx::TileKey key = source->getFeatureRasterById(id)->tileKey();
        // Two features with the same address would collapse into one entry. Comparing the size of
        // this map with the number of requests therefore also shows that no tile was created
        // twice.
        result.insert(std::make_tuple(key.x, key.y, key.zoom), id);
    }
    return result;
}

// Reads the tile address from the recorded arguments of askDownloadTiledImage: 5 is x, 6 is y and
// 7 is zoom. The order matches the keys of tilesById, so the result can be looked up there
// directly.
std::tuple<int, int, int> spiedTile(const QList<QVariant>& arguments)
{
    return std::make_tuple(arguments.at(5).toInt(), arguments.at(6).toInt(), arguments.at(7).toInt());
}

// A map whose loader runs by hand on this thread; what it asks for is only recorded.
class LoaderMap : public kpx::GisMap
{
public:
    // The base constructor has already run, so the two connections to the download queue can be
    // cut here. The signals are still emitted and a QSignalSpy records them, but nothing reaches
    // the queue.
    LoaderMap()
    {
        disconnect(this, &GisMap::askDownload, this, &GisMap::enqueueDownload);
        disconnect(this, &GisMap::askDownloadTiledImage, this, &GisMap::enqueueDownloadTiledImage);
    }

    // Runs one load to its end before returning, so a test can compare features and requests
    // straight away without waiting. The result is the loader's own: loaderWithoutAddress shows
    // false when there is no address to work with.
    bool load(const QString& name, const geos::geom::Envelope& area)
    {
        return loadRasterSource(nullptr, sourceBag().getSource(name), area);
    }
};

} // namespace

// The tests come in two kinds. Those with a LoaderMap call the loader by hand and inspect the
// recorded requests; those with a TestMap let a real worker load from a local TileHttpServer and
// therefore wait with the QTRY macros. In the second kind settings and workers must be in place
// before componentComplete, because loading starts there. The slots share one tile cache file, so
// tests that count requests look at places far from each other.
class TstGisMapBasemaps : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. The test locations must be set first, since the folder
    // asked for next depends on them.
    void initTestCase()
    {
        testutils::useTestLocations();
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QDir(folder).mkpath(QStringLiteral("."));
        // Tiles left by an earlier run would be served from the cache and the first download test
        // would see no requests. The file has to go before a map opens it.
        QFile::remove(folder + QStringLiteral("/raster.db"));
    }

    void zoomLevel_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("resolution");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("zoom");
        // Metres per pixel of level 15 at the equator: 156543.03 / 32768 is about 4.78.
        const double level15 = 156543.03 / std::pow(2.0, 15);
        QTest::newRow("level 15 at the equator") << 0.0 << level15 << 18 << 15;
        // Web-mercator pixels shrink on the ground with the cosine of the latitude. At 60 degrees
        // that is one half, so half the resolution still means level 15.
        QTest::newRow("level 15 at 60 degrees") << 60.0 << level15 / 2 << 18 << 15;
        // A 64th of the level 15 resolution asks for about level 20.5 at 45 degrees, so the result
        // is held at the last level: 18 here, 19 in the next row.
        QTest::newRow("finer than the finest level") << 45.0 << level15 / 64 << 18 << 18;
        QTest::newRow("finer than the finest imagery level") << 45.0 << level15 / 64 << 19 << 19;
        // Level 1 has about 78271.5 metres per pixel and is already finer than the 156543.03 asked
        // for, yet the expected answer is 2.
        QTest::newRow("so wide that level 1 qualifies") << 0.0 << 156543.03 << 18 << 2;
    }

    void zoomLevel()
    {
        QFETCH(double, latitude);
        QFETCH(double, resolution);
        QFETCH(int, last);
        QFETCH(int, zoom);
        QCOMPARE(kpx::GisMap::rasterZoomLevel(1, last, latitude * kPi / 180.0, resolution), zoom);
    }

    void imageryMetadata_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("subdomains");
        // The accepted answer from which most of the bad ones are derived. Parsing turns
        // {subdomain}, {quadkey} and {culture} into %1, %2 and %3, the form in which addresses are
        // filled later.
        const QByteArray good = R"({"statusCode":200,"resourceSets":[{"resources":[{"imageUrl":
            "http://{subdomain}.tiles.test/a{quadkey}.jpeg?g=1&mkt={culture}","imageUrlSubdomains":["t0","t1"]}]}]})";
        QTest::newRow("good") << good << true << "http://%1.tiles.test/a%2.jpeg?g=1&mkt=%3" << 2;
        // The text 200 occurs once in the body, so the replacement touches the status and nothing
        // else.
        QTest::newRow("status 401") << QByteArray(good).replace("200", "401") << false << "" << 0;
        QTest::newRow("status as text") << QByteArray(good).replace("200", "\"200\"") << false << "" << 0;
        QTest::newRow("no resource sets") << QByteArray(R"({"statusCode":200})") << false << "" << 0;
        // The address is handed out although parsing fails, because the missing subdomains are
        // noticed after it was read. The second half of imageryMetadata checks that such an
        // address still does not reach the source.
        QTest::newRow("no subdomains") << QByteArray(good).replace("\"t0\",\"t1\"", "") << false
                                       << "http://%1.tiles.test/a%2.jpeg?g=1&mkt=%3" << 0;
        QTest::newRow("not JSON") << QByteArray("<html>") << false << "" << 0;
        // The 64 arrays sit inside the outer object, which makes 65 levels. Dropping the first
        // character of the good body, its opening brace, lets the valid members follow, so the
        // depth alone is the reason for the refusal.
        QTest::newRow("a member nested 65 levels deep")
            << R"({"x":)" + QByteArray(64, '[') + QByteArray(64, ']') + "," + good.mid(1) << false << "" << 0;
        // The resource sets are an object where an array is expected; this has to end in a plain
        // failure.
        QTest::newRow("wrong shapes")
            << QByteArray(R"({"statusCode":200,"resourceSets":{"resources":5}})") << false << "" << 0;
    }

    // Checks the parser by itself first and then the same body through a map, since the parser may
    // fill its outputs even when it returns false.
    void imageryMetadata()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, url);
        QFETCH(int, subdomains);
        QString imageUrl;
        std::vector<QString> names;
        QCOMPARE(kpx::GisMap::parseBingMetadata(body, imageUrl, names), ok);
        QCOMPARE(imageUrl, url);
        QCOMPARE(int(names.size()), subdomains);

        // Applied to a map: a failure leaves the source as it was.
        kpx::GisMap map;
        map.addBingBasemap(QStringLiteral("key"), true);
        QCOMPARE(map.applyBingMetadata(body), ok);
        kpx::Source* bing = map.sourceBag().getSource(QStringLiteral("bing"));
        const int at = bing->settingsDescriptor.indexOf(QStringLiteral("baseurl"));
        // Expects the parsed address on success alone. In the row without subdomains the parser
        // did deliver an address, and it must not have been stored.
        QCOMPARE(bing->settings.value(at).toString(), ok ? url : QString());
    }

    // Runs three loads on one map: a first one, one shifted by a tile and one at the next level.
    // Feature ids tell whether a tile was kept or made anew, and the spy tells whether it was
    // asked for.
    void loaderKeepsCoveredTiles()
    {
        LoaderMap map;
        placeView(map, 2.35, 48.85);
        map.addOsmBasemap(true);
        QSignalSpy asked(&map, &kpx::GisMap::askDownloadTiledImage);

        const geos::geom::Envelope first = map.view().envelope();
        QVERIFY(map.load(QStringLiteral("osm"), first));
        const auto before = tilesById(map, QStringLiteral("osm"));
        // The source starts empty, so each tile is new and has exactly one request.
        QCOMPARE(asked.count(), before.size());
        // New tiles rotate through the subdomains starting with the second one.
        const QStringList hosts{"b", "c", "a"};
        for (int i = 0; i < asked.count(); ++i) {
            const QUrl url = asked.at(i).at(0).toUrl();
            QVERIFY(url.host().startsWith(hosts.at(i % 3) + QLatin1Char('.')));
            const auto tile = spiedTile(asked.at(i));
            // The address ends in zoom, x and y, while the tuple holds x, y and zoom, hence the
            // order 2, 0, 1.
            QCOMPARE(url.path(), QStringLiteral("/%1/%2/%3.png")
                                     .arg(std::get<2>(tile))
                                     .arg(std::get<0>(tile))
                                     .arg(std::get<1>(tile)));
            QCOMPARE(asked.at(i).at(2).toString(), QStringLiteral("osm"));
            // The request carries the id of the feature it belongs to, which connects a later
            // reply with its tile.
            QCOMPARE(asked.at(i).at(3).toInt(), before.value(tile));
            QCOMPARE(asked.at(i).at(4).toInt(), 1);
        }

        // One tile further east at the same level: tiles still covered keep their features and are not
        // asked for again; only the newly covered ones are, and the ones left behind are gone.
        asked.clear();
        // The web-mercator world is 40075016.686 metres wide and has 2 to the power of zoom
        // columns; at level 15 a tile is about 1223 metres wide. The first key can stand for the
        // whole load because one load uses one level.
        const double tileWidth = 40075016.686 / std::pow(2.0, std::get<2>(before.firstKey()));
        const geos::geom::Envelope east(first.getMinX() + tileWidth, first.getMaxX() + tileWidth,
                                        first.getMinY(), first.getMaxY());
        QVERIFY(map.load(QStringLiteral("osm"), east));
        const auto after = tilesById(map, QStringLiteral("osm"));
        int kept = 0;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (before.contains(it.key())) {
                // An equal address is not enough: an equal id shows that the feature itself
                // survived, and with it an image it may already hold.
                QCOMPARE(it.value(), before.value(it.key()));
                ++kept;
            }
        }
        // Without these two checks the test could pass with nothing in common or nothing left
        // behind, and would then prove little.
        QVERIFY(kept > 0);
        QVERIFY(kept < before.size());
        QCOMPARE(asked.count(), after.size() - kept);
        for (const QList<QVariant>& request : qAsConst(asked))
            QVERIFY(!before.contains(spiedTile(request)));

        // Another level replaces every tile; with downloads off the requests carry no address.
        asked.clear();
        map.sourceBag().getSource(QStringLiteral("osm"))->setDownloadEnabled(false);
        map.zoomIn();
        QVERIFY(map.load(QStringLiteral("osm"), map.view().envelope()));
        const auto finer = tilesById(map, QStringLiteral("osm"));
        // No tile address of the old level matches, so the whole view is asked for again even
        // though downloads are off.
        QCOMPARE(asked.count(), finer.size());
        for (auto it = finer.cbegin(); it != finer.cend(); ++it)
            QCOMPARE(std::get<2>(it.key()), std::get<2>(before.firstKey()) + 1);
        for (const QList<QVariant>& request : qAsConst(asked))
            QVERIFY(request.at(0).toUrl().isEmpty());
    }

    void loaderWithoutAddress_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("replaceAlg");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("startups");
        QTest::addColumn<bool>("tilesAsked");
        // The ampersand in the key would split the query of the address if it were inserted
        // unescaped; the test reads the key back whole.
        QTest::newRow("imagery asks for its metadata") << "bing"
                                                       << "k&y" << 1 << false << 1 << false;
        QTest::newRow("imagery without a key asks nothing") << "bing"
                                                            << "" << 1 << false << 0 << false;
        // With an unknown replacement number the load still succeeds and creates its tiles, but
        // their requests have an empty address.
        QTest::newRow("template that cannot be filled") << "osm"
                                                        << "" << 7 << true << 0 << true;
        // The number 0 also tells the test to clear the base address. Here the load fails and no
        // tiles are created.
        QTest::newRow("no address to call") << "osm"
                                            << "" << 0 << false << 0 << false;
    }

    // Each row sets up a source that lacks a usable tile address and checks what the loader asks
    // for instead. The spies are created after the settings are changed and before the single
    // load.
    void loaderWithoutAddress()
    {
        QFETCH(QString, source);
        QFETCH(QString, key);
        QFETCH(int, replaceAlg);
        QFETCH(bool, loaded);
        QFETCH(int, startups);
        QFETCH(bool, tilesAsked);
        LoaderMap map;
        placeView(map, 2.35, 48.85);
        if (source == QLatin1String("bing"))
            map.addBingBasemap(key, true);
        else
            map.addOsmBasemap(true);
        kpx::Source* raster = map.sourceBag().getSource(source);
        setSetting(raster, QStringLiteral("replacealg"), replaceAlg);
        if (replaceAlg == 0)
            setSetting(raster, QStringLiteral("baseurl"), QString());
        QSignalSpy startup(&map, &kpx::GisMap::askDownload);
        QSignalSpy tiles(&map, &kpx::GisMap::askDownloadTiledImage);

        QCOMPARE(map.load(source, map.view().envelope()), loaded);
        QCOMPARE(startup.count(), startups);
        if (startups > 0) {
            QCOMPARE(startup.first().at(0).toUrl().scheme(), QStringLiteral("https"));
            QCOMPARE(QUrlQuery(startup.first().at(0).toUrl())
                         .queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded),
                     key);
            QCOMPARE(startup.first().at(2).toString(), QStringLiteral("BingStartup"));
            QCOMPARE(startup.first().at(3).toInt(), 0);
        }
        QCOMPARE(tiles.count() > 0, tilesAsked);
        // Holds for the rows without tiles too: where nothing is asked for, no feature may have
        // been left in the source.
        QCOMPARE(tileCount(map, source), tiles.count());
        // A template that cannot be filled still asks, with no address, so a cached tile can show.
        for (const QList<QVariant>& request : qAsConst(tiles))
            QVERIFY(request.at(0).toUrl().isEmpty());
    }

    // Three maps are opened one after the other, each in its own block, so that one is destroyed
    // before the next starts. What the later ones show can then come from the cache file and not
    // from the memory of an earlier map.
    void downloadCacheAndShow()
    {
        TileHttpServer server;
        QVERIFY(server.isListening());
        server.setTileColour(Qt::red);
        // The map puts the subdomain in place of %1 and appends zoom, column and row, which gives
        // the paths tileRequests recognises.
        const QString base = server.base() + QStringLiteral("/tiles/%1");
        {
            TestMap map;
            placeView(map, 9.19, 45.46);
            map.addOsmBasemap(true);
            setSetting(map.sourceBag().getSource(QStringLiteral("osm")), QStringLiteral("baseurl"), base);
            map.setLoadWorkers(1);
            map.componentComplete();
            QTRY_VERIFY_WITH_TIMEOUT(tileCount(map, QStringLiteral("osm")) > 0, testutils::untilTestLimit);
            const int tiles = tileCount(map, QStringLiteral("osm"));
            QTRY_COMPARE_WITH_TIMEOUT(loadedTiles(map, QStringLiteral("osm")), tiles,
                                      testutils::untilTestLimit);

            // One request per tile; the first three new tiles of the load use b, c and a.
            const QVector<Request> requests = tileRequests(server.paths());
            QCOMPARE(requests.size(), tiles);
            const QStringList rotation{"b", "c", "a"};
            for (int i = 0; i < requests.size(); ++i) {
                QCOMPARE(requests.at(i).subdomain, rotation.at(i % 3));
                QCOMPARE(requests.at(i).zoom, 15);
                int tileId = 0;
                // A positive id means the tile is in the cache. The variable starts at 0, so a
                // lookup that finds nothing fails the next check.
                QVERIFY(map.rasterModel().getTileId(1, requests.at(i).x, requests.at(i).y, 15, tileId));
                QVERIFY(tileId > 0);
            }
            QTRY_VERIFY_WITH_TIMEOUT(renderMap(map).pixelColor(30, 30) == QColor(Qt::red),
                                     testutils::untilTestLimit);
        }

        // A new map over the same area shows the cached tiles without asking the server.
        server.clearPaths();
        // The server would now deliver blue tiles, so a red pixel in the next block must come from
        // the cache.
        server.setTileColour(Qt::blue);
        {
            TestMap map;
            placeView(map, 9.19, 45.46);
            map.addOsmBasemap(true);
            setSetting(map.sourceBag().getSource(QStringLiteral("osm")), QStringLiteral("baseurl"), base);
            map.setLoadWorkers(1);
            map.componentComplete();
            QTRY_VERIFY_WITH_TIMEOUT(tileCount(map, QStringLiteral("osm")) > 0, testutils::untilTestLimit);
            QTRY_COMPARE_WITH_TIMEOUT(loadedTiles(map, QStringLiteral("osm")),
                                      tileCount(map, QStringLiteral("osm")), testutils::untilTestLimit);
            QTRY_VERIFY_WITH_TIMEOUT(renderMap(map).pixelColor(30, 30) == QColor(Qt::red),
                                     testutils::untilTestLimit);
            QCOMPARE(server.paths(), QStringList());
        }

        // Downloads off: a partly cached area shows the cached tiles and asks for nothing.
        {
            TestMap map;
            // The shift of 0.006 degrees is about 668 metres, a little over half a tile at level
            // 15. The view thus covers cached columns and new ones.
            placeView(map, 9.19 + 0.006, 45.46);
            map.addOsmBasemap(false);
            setSetting(map.sourceBag().getSource(QStringLiteral("osm")), QStringLiteral("baseurl"), base);
            map.setLoadWorkers(1);
            // Has to stand after setLoadWorkers, which provides the workers, and before
            // componentComplete, which starts the loading.
            map.countLoadReports();
            map.componentComplete();
            // Waiting until all tiles are loaded would never end here, because the uncached ones
            // stay without an image. A counted report shows that the cached ones have been served.
            QTRY_VERIFY_WITH_TIMEOUT(map.loadReports > 0, testutils::untilTestLimit);
            QVERIFY(loadedTiles(map, QStringLiteral("osm")) > 0);
            QVERIFY(loadedTiles(map, QStringLiteral("osm")) < tileCount(map, QStringLiteral("osm")));
            QCOMPARE(server.paths(), QStringList());
        }
    }

    void replyThatIsNoImageIsNotStored()
    {
        TileHttpServer server;
        TestMap map;
        // Far from the other views, so that no cached tile can hide a request.
        placeView(map, -70.5, -33.4);
        map.addOsmBasemap(true);
        setSetting(map.sourceBag().getSource(QStringLiteral("osm")), QStringLiteral("baseurl"),
                   server.base() + QStringLiteral("/text/%1"));
        // Created before loading starts, so that an early signal is not missed.
        QSignalSpy idle(map.downloadManager(), &kpx::DownloadManager::downloadQueueIsEmpty);
        map.setLoadWorkers(1);
        map.componentComplete();
        QTRY_VERIFY_WITH_TIMEOUT(tileCount(map, QStringLiteral("osm")) > 0, testutils::untilTestLimit);
        const int tiles = tileCount(map, QStringLiteral("osm"));
        QTRY_COMPARE_WITH_TIMEOUT(tileRequests(server.paths()).size(), tiles, testutils::untilTestLimit);
        // The requests having arrived does not mean the replies were handled. An empty queue with
        // no download running does, and the cache is examined after that.
        QTRY_VERIFY_WITH_TIMEOUT(idle.count() > 0 && map.downloadManager()->runningCount() == 0,
                                 testutils::untilTestLimit);
        for (const Request& r : tileRequests(server.paths())) {
            // Starts at -1 so that the 0 expected below must have been written by the lookup: the
            // call succeeds and reports that the tile is not stored.
            int tileId = -1;
            QVERIFY(map.rasterModel().getTileId(1, r.x, r.y, r.zoom, tileId));
            QCOMPARE(tileId, 0);
        }
        QCOMPARE(loadedTiles(map, QStringLiteral("osm")), 0);
    }

    void imageryStartup()
    {
        TileHttpServer server;
        server.setTileColour(Qt::green);
        // Only %1 is filled in here, with the server's address. The names in braces stay in the
        // text for the map to replace.
        server.setMetadata(QStringLiteral(R"({"statusCode":200,"resourceSets":[{"resources":[{"imageUrl":
            "%1/tiles/{subdomain}/{quadkey}.png","imageUrlSubdomains":["t0","t1"]}]}]})")
                               .arg(server.base())
                               .toUtf8());
        TestMap map;
        placeView(map, 12.49, 41.89);
        map.addOsmBasemap(false);
        map.addBingBasemap(QStringLiteral("secret-key"), true);
        kpx::Source* bing = map.sourceBag().getSource(QStringLiteral("bing"));
        // Sends the metadata request to the local server; the key takes the place of %1.
        setSetting(bing, QStringLiteral("initapi"),
                   server.base() + QStringLiteral("/REST/V1/Imagery/Metadata/Aerial?output=json&key=%1"));
        map.setLayerVisible(QStringLiteral("bing"), true);
        map.setLoadWorkers(1);
        map.componentComplete();
        // A load without metadata creates no tiles, as loaderWithoutAddress shows. A positive
        // count therefore means that the answer was applied and the loading was repeated.
        QTRY_VERIFY_WITH_TIMEOUT(tileCount(map, QStringLiteral("bing")) > 0, testutils::untilTestLimit);
        const int tiles = tileCount(map, QStringLiteral("bing"));
        QTRY_COMPARE_WITH_TIMEOUT(loadedTiles(map, QStringLiteral("bing")), tiles, testutils::untilTestLimit);
        // The metadata has to be asked for before the first tile. The other base map has its
        // downloads off and adds no request of its own.
        QVERIFY(server.paths().first().endsWith(QStringLiteral("output=json&key=secret-key")));
        // Tile addresses carry a subdomain and the tile's quadkey.
        const QRegularExpression re(QStringLiteral("^/tiles/(t[01])/([0-3]+)\\.png$"));
        int tileRequestsSeen = 0;
        for (const QString& path : server.paths()) {
            const auto m = re.match(path);
            if (!m.hasMatch())
                continue;
            ++tileRequestsSeen;
            // A quadkey has one digit from 0 to 3 for each zoom level, so 15 digits mean level 15.
            QCOMPARE(m.captured(2).size(), 15);
        }
        QCOMPARE(tileRequestsSeen, tiles);
        QTRY_VERIFY_WITH_TIMEOUT(renderMap(map).pixelColor(30, 30) == QColor(Qt::green),
                                 testutils::untilTestLimit);
    }
};

// Creates the application object that pixmaps need. The class is declared in this source file, so
// its moc output has to be included after it.
QTEST_MAIN(TstGisMapBasemaps)
#include "tst_gismapbasemaps.moc"
