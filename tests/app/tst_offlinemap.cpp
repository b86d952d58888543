// The offline download map against a real HTTP tile server on 127.0.0.1 and a real tile cache: the plan
// of each provider (zoom range, cached tiles left out, areas too large refused with their count, the
// map's bounds), the run one tile at a time with its subdomain rotation and the imagery start-up,
// failures that end the run and keep what was stored, late replies dropped, and the saved view.

#include "ApplicationModel.h"
#include "Layer.h"
#include "OfflineMap.h"
#include "RasterModel.h"
#include "TestLimit.h"
#include "TestUtils.h"
#include "TileMath.h"
#include "VivIvodo.h"
#include "gismapcore/TileHttpServer.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

// A map that can be completed without a QML engine.
class TestMap : public kpx::OfflineMap
{
public:
    using kpx::OfflineMap::componentComplete;
    // Deleted directly, never in a window: its workers are joined before its own destruction starts.
    ~TestMap() override { stopLoadWorkers(); }
};

// Near the fixture projects of the map tests, EPSG:3857.
constexpr double kCentreX = 1262400.0;
constexpr double kCentreY = 5544300.0;

void placeView(kpx::GisMap& map, int width, int height, int zoom, double x = kCentreX, double y = kCentreY)
{
    map.setSize(QSizeF(width, height));
    QVERIFY(map.view().fromJson(
        QStringLiteral(R"({"x":%1,"y":%2,"zoom":%3,"rotation":0})").arg(x, 0, 'f').arg(y, 0, 'f').arg(zoom)));
}

// The tiles, as "zoom/x/y", of the requests for tile images in the order they were made.
struct TileRequest
{
    QString subdomain;
    QString tile;
};
QVector<TileRequest> tileRequests(const QStringList& paths)
{
    QVector<TileRequest> out;
    const QRegularExpression osm(QStringLiteral("^/\\w+/(\\w+)/(\\d+)/(\\d+)/(\\d+)\\.png$"));
    const QRegularExpression bing(QStringLiteral("^/\\w+/(\\w+)/([0-3]+)\\.png$"));
    for (const QString& path : paths) {
        QRegularExpressionMatch m = osm.match(path);
        if (m.hasMatch()) {
            out.append({m.captured(1), m.captured(2) + "/" + m.captured(3) + "/" + m.captured(4)});
            continue;
        }
        m = bing.match(path);
        if (m.hasMatch())
            out.append({m.captured(1), m.captured(2)});
    }
    return out;
}

QString stepTile(const kpx::TileStep& step, int provider)
{
    return provider == 2 ? kpx::tileQuadKey(step.x, step.y, step.zoom)
                         : QString("%1/%2/%3").arg(step.zoom).arg(step.x).arg(step.y);
}

bool isStored(kpx::RasterModel& cache, int provider, const kpx::TileStep& step)
{
    int id = 0;
    return cache.getTileId(provider, step.x, step.y, step.zoom, id) && id != 0 && cache.existsTile(id, true);
}

QByteArray bingMetadata(const QString& imageUrl)
{
    return QJsonDocument(
               QJsonObject{{"statusCode", 200},
                           {"resourceSets",
                            QJsonArray{QJsonObject{
                                {"resources", QJsonArray{QJsonObject{
                                                  {"imageUrl", imageUrl},
                                                  {"imageUrlSubdomains", QJsonArray{"t0", "t1", "t2"}}}}}}}}})
        .toJson(QJsonDocument::Compact);
}

// Runs a prepared process as the download screen does; false when it did not end in time. After the
// step `switchAfter` the tile base becomes `nextBase`.
struct Run
{
    QVector<int> doing, done;
    QVector<bool> finished;
};
bool runProcess(kpx::OfflineMap& map, Run& run, int switchAfter = -1, const QString& nextBase = QString())
{
    QObject context;
    QObject::connect(&map, &kpx::OfflineMap::processDoing, &context, [&](int step) { run.doing << step; });
    QObject::connect(&map, &kpx::OfflineMap::processDone, &context, [&](int step) {
        run.done << step;
        if (step == switchAfter)
            kpx::OfflineMap::setOsmTileBase(nextBase);
        map.startProcess(step + 1);
    });
    QObject::connect(&map, &kpx::OfflineMap::processFinish, &context,
                     [&](bool good) { run.finished << good; });
    QSignalSpy finish(&map, &kpx::OfflineMap::processFinish);
    map.startProcess(0);
    return !finish.isEmpty() || finish.wait(testutils::untilTestLimit);
}

} // namespace

class TstOfflineMap : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir home;
    std::unique_ptr<VivIvodo> model;
    std::unique_ptr<TileHttpServer> tiles;
    kpx::RasterModel cache;

    // An empty tile cache for every test.
    void emptyCache()
    {
        QSqlDatabase db = QSqlDatabase::database(cache.connection());
        QSqlQuery q(db);
        QVERIFY(q.exec("delete from tile_bin"));
        QVERIFY(q.exec("delete from tiles"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        testutils::useTemporaryHome(home.path());
        QCoreApplication::setOrganizationName("morak");
        QCoreApplication::setApplicationName("vindo");
        model = std::make_unique<VivIvodo>("VINDO");
        QVERIFY(model->openDb());
        QVERIFY(model->createDbStructure());
        setApplicationModel(model.get());
        tiles = std::make_unique<TileHttpServer>();
        QVERIFY(tiles->isListening());
        QVERIFY(cache.open());
    }
    void cleanupTestCase()
    {
        setApplicationModel(nullptr);
        model.reset();
    }
    void init()
    {
        emptyCache();
        tiles->clearPaths();
        kpx::OfflineMap::setOsmTileBase(tiles->base() + "/tiles/%1");
        kpx::OfflineMap::setBingServiceBase(tiles->base());
        tiles->setMetadata(bingMetadata(tiles->base() + "/tiles/{subdomain}/{quadkey}.png"));
    }

    void setUpShowsOpenStreetMapOnly()
    {
        // Nothing leaves the machine: the address refuses connections.
        kpx::OfflineMap::setOsmTileBase("http://127.0.0.1:1/%1");
        TestMap map;
        map.setSize(QSizeF(200, 200));
        map.componentComplete();
        QCOMPARE(map.view().center().x, 1475303.0);
        QCOMPARE(map.view().center().y, 5183527.0);
        QCOMPARE(map.getLoadWorkers(), 2);
        QVERIFY(map.sourceBag().getSource("osm"));
        QVERIFY(!map.sourceBag().getSource("bing"));
        const QVariantList layers = map.getGroupLayers("basemap");
        QCOMPARE(layers.size(), 1);
        QVERIFY(map.layerBag().getLayer("osm")->isVisible());
    }

    void planAndRun_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("providerId");
        QTest::addColumn<int>("firstZoom");
        QTest::addColumn<int>("lastZoom");
        QTest::addColumn<QStringList>("subdomains");
        QTest::newRow("OpenStreetMap") << "OSM" << 1 << 0 << 18 << QStringList{"b", "c", "a", "b"};
        QTest::newRow("Bing") << "Bing" << 2 << 1 << 19 << QStringList{"t1", "t2", "t0", "t1"};
    }
    void planAndRun()
    {
        QFETCH(QString, provider);
        QFETCH(int, providerId);
        QFETCH(int, firstZoom);
        QFETCH(int, lastZoom);
        QFETCH(QStringList, subdomains);
        TestMap map;
        placeView(map, 64, 64, 17);

        const int n = map.prepareProcess(kpx::OfflineMap::DownloadOfflineTiles, provider);
        const QVector<kpx::TileStep> plan = map.plan();
        QCOMPARE(n, plan.size());
        QVERIFY(n > lastZoom - firstZoom + 1);
        QCOMPARE(plan.first().kind, 0);
        QCOMPARE(plan.first().provider, providerId);
        QCOMPARE(plan.at(1).zoom, firstZoom);
        QCOMPARE(plan.last().zoom, lastZoom);
        for (int i = 1; i < n; ++i) {
            QCOMPARE(plan.at(i).kind, 1);
            QCOMPARE(plan.at(i).provider, providerId);
            QVERIFY(plan.at(i).zoom >= plan.at(i - 1).zoom);
        }

        Run run;
        QVERIFY(runProcess(map, run));
        QCOMPARE(run.finished, QVector<bool>{true});
        QCOMPARE(run.done.size(), n);
        // The start-up step of OpenStreetMap asks for nothing; Bing's asks for its imagery metadata.
        QCOMPARE(run.doing.size(), providerId == 2 ? n : n - 1);
        const QStringList paths = tiles->paths();
        if (providerId == 2)
            QCOMPARE(paths.first(), QString("/REST/V1/Imagery/Metadata/Aerial?output=json&key=") +
                                        QUrl::toPercentEncoding(QStringLiteral(KPX_IMAGERY_KEY)));

        // One request per tile, in plan order, rotating over the subdomains from the second one.
        const QVector<TileRequest> asked = tileRequests(paths);
        QCOMPARE(asked.size(), n - 1);
        for (int i = 0; i < subdomains.size(); ++i)
            QCOMPARE(asked.at(i).subdomain, subdomains.at(i));
        for (int i = 1; i < n; ++i) {
            QCOMPARE(asked.at(i - 1).tile, stepTile(plan.at(i), providerId));
            QVERIFY(isStored(cache, providerId, plan.at(i)));
        }

        // The view is now fully cached: one step, and running it asks for nothing.
        tiles->clearPaths();
        QCOMPARE(map.prepareProcess(kpx::OfflineMap::DownloadOfflineTiles, provider), 1);
        if (providerId == 1) {
            Run again;
            QVERIFY(runProcess(map, again));
            QCOMPARE(again.done, QVector<int>{0});
            QCOMPARE(again.finished, QVector<bool>{true});
            QVERIFY(again.doing.isEmpty());
            QVERIFY(tiles->paths().isEmpty());
        }
    }

    void partlyCachedPlanLeavesStoredTilesOut()
    {
        TestMap map;
        placeView(map, 64, 64, 17);
        const int n = map.prepareProcess(kpx::OfflineMap::DownloadOfflineTiles, "osm");
        const QVector<kpx::TileStep> plan = map.plan();
        // Every other tile is in the cache, one only as a tile id without its image.
        QSet<QString> stored;
        for (int i = 1; i < n; i += 2) {
            int id = 0;
            QVERIFY(cache.getOrCreateTileId(1, plan.at(i).x, plan.at(i).y, plan.at(i).zoom, id));
            if (i == 1)
                continue;
            QVERIFY(cache.createTile(id, TileHttpServer::png(Qt::green)));
            stored << stepTile(plan.at(i), 1);
        }
        // Tiles of another provider do not count.
        int other = 0;
        QVERIFY(cache.getOrCreateTileId(2, plan.at(2).x, plan.at(2).y, plan.at(2).zoom, other));
        QVERIFY(cache.createTile(other, TileHttpServer::png(Qt::blue)));

        QCOMPARE(map.prepareTileSteps("osm"), n - stored.size());
        QVector<QString> expected;
        for (int i = 1; i < n; ++i)
            if (!stored.contains(stepTile(plan.at(i), 1)))
                expected << stepTile(plan.at(i), 1);
        QVector<QString> planned;
        for (int i = 1; i < map.plan().size(); ++i)
            planned << stepTile(map.plan().at(i), 1);
        QCOMPARE(planned, expected);
    }

    void areaTooLargeIsRefused_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("tilesNeeded"); // 0: every tile listed over the view, zooms 0 to 18
        QTest::newRow("a city at zoom 10, down to zoom 18") << "OSM" << 800 << 10 << kCentreX << 0.0;
        // The whole world and beyond its edges, every tile of zooms 1 to 19: (4^20 - 4) / 3.
        QTest::newRow("more than the world, beyond 32-bit counts")
            << "Bing" << 2000 << 0 << 2.5e7 << 366503875924.0;
    }
    void areaTooLargeIsRefused()
    {
        QFETCH(QString, provider);
        QFETCH(int, size);
        QFETCH(int, zoom);
        QFETCH(double, x);
        QFETCH(double, tilesNeeded);
        TestMap map;
        placeView(map, size, size, zoom, x, zoom == 0 ? 0.0 : kCentreY);
        if (tilesNeeded == 0) {
            geos::geom::Envelope lonLat;
            QVERIFY(map.proj().project(map.proj().getProjection(3857), map.proj().getProjection(4326),
                                       map.view().envelope(), lonLat));
            QVector<kpx::TileKey> keys;
            for (int z = 0; z <= 18; ++z)
                tilesNeeded += kpx::tilesInEnvelope(keys, lonLat, z, 1 << z);
        }
        QVERIFY(tilesNeeded > map.getPlanLimit());

        QCOMPARE(map.prepareProcess(kpx::OfflineMap::DownloadOfflineTiles, provider), 0);
        QCOMPARE(map.getPlanTiles(), tilesNeeded);
        QVERIFY(map.plan().isEmpty());
        QSignalSpy finished(&map, &kpx::OfflineMap::processFinish);
        map.startProcess(0);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(tiles->paths().isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("laterBase");   // the tile base from the third step on; empty: unchanged
        QTest::addColumn<QByteArray>("metadata"); // empty: a usable one
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("requests");
        QTest::newRow("a tile answered 404") << "OSM"
                                             << "/missing/%1" << QByteArray() << 2 << 3;
        QTest::newRow("a tile body that is no image") << "OSM"
                                                      << "/text/%1" << QByteArray() << 2 << 3;
        QTest::newRow("imagery metadata that does not parse")
            << "Bing" << QString() << QByteArray("{}") << 0 << 1;
        QTest::newRow("a provider without tile servers") << "Google" << QString() << QByteArray() << 0 << 0;
    }
    void failures()
    {
        QFETCH(QString, provider);
        QFETCH(QString, laterBase);
        QFETCH(QByteArray, metadata);
        QFETCH(int, stored);
        QFETCH(int, requests);
        if (!metadata.isEmpty())
            tiles->setMetadata(metadata);
        TestMap map;
        placeView(map, 64, 64, 17);
        const int n = map.prepareProcess(kpx::OfflineMap::DownloadOfflineTiles, provider);
        QVERIFY(n > 3);

        Run run;
        QVERIFY(runProcess(map, run, laterBase.isEmpty() ? -1 : 2, tiles->base() + laterBase));
        QCOMPARE(run.finished, QVector<bool>{false});
        QCOMPARE(tiles->paths().size(), requests);
        int kept = 0;
        for (const kpx::TileStep& step : map.plan())
            kept += step.kind == 1 && isStored(cache, step.provider, step) ? 1 : 0;
        QCOMPARE(kept, stored);
        // The next plan leaves out what was stored.
        QCOMPARE(map.prepareProcess(kpx::OfflineMap::DownloadOfflineTiles, provider), n - stored);
    }

    void otherProcessTypeFinishesWithFailure()
    {
        TestMap map;
        placeView(map, 64, 64, 17);
        QCOMPARE(map.prepareProcess(kpx::OfflineMap::ProcessUndefined, "osm"), 0);
        QSignalSpy finished(&map, &kpx::OfflineMap::processFinish);
        map.startProcess(0);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
    }

    // A reply that arrives for a step other than the one being run is dropped: here the plan is
    // replaced while its tile is on the way.
    void lateReplyIsDropped()
    {
        TestMap map;
        placeView(map, 64, 64, 17);
        QVERIFY(map.prepareProcess(kpx::OfflineMap::DownloadOfflineTiles, "osm") > 2);
        QSignalSpy done(&map, &kpx::OfflineMap::processDone);
        QSignalSpy finished(&map, &kpx::OfflineMap::processFinish);
        map.startProcess(0);
        map.startProcess(1);
        QCOMPARE(map.pendingStep(), 1);
        const kpx::TileStep first = map.plan().at(1);
        QVERIFY(map.prepareProcess(kpx::OfflineMap::DownloadOfflineTiles, "osm") > 2);
        QCOMPARE(map.pendingStep(), -1);
        QTRY_COMPARE_WITH_TIMEOUT(tiles->paths().size(), 1, testutils::untilTestLimit);
        QTRY_COMPARE_WITH_TIMEOUT(map.downloadManager()->runningCount(), 0, testutils::untilTestLimit);
        QCOMPARE(done.size(), 1); // the start-up step only
        QVERIFY(finished.isEmpty());
        QVERIFY(!isStored(cache, 1, first));
    }

    void savedViewIsShared()
    {
        TestMap first;
        placeView(first, 300, 200, 16, 1263000.5, 5545000.25);
        QVERIFY(first.saveCurrentView());
        QCOMPARE(model->getMetadata("initial_view"), first.view().toJson());

        TestMap second;
        QVERIFY(second.restoreCurrentView());
        QCOMPARE(second.view().center().x, 1263000.5);
        QCOMPARE(second.view().center().y, 5545000.25);
        QCOMPARE(second.view().zoom(), 16);

        QVERIFY(model->setMetadata("initial_view", ""));
        QVERIFY(!second.restoreCurrentView());
    }
};

QTEST_MAIN(TstOfflineMap)
#include "tst_offlinemap.moc"
