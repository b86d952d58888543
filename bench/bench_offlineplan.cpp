// Planning an offline base-map download: a 20 km x 20 km view of OpenStreetMap (zooms 0 to 18; all but
// a few dozen of its 23,500 tiles lie at zooms 10 to 18) over a tile cache that already holds every other
// tile of the view, measured beside a plain count of the same tile keys in the cache (one COUNT per zoom
// with one prepared statement, in one read transaction as the plan reads) on the same file in the same
// run. For comparison only, the same plan made with two lookups per tile (its id, then whether its image
// is stored).
// Prints each measurement and the ratio of the plan to the plain count (target: within 2 times).
#include "OfflineTilePlan.h"
#include "Proj.h"
#include "RasterModel.h"
#include "TileMath.h"

#include "BenchMain.h"

#include <QBuffer>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <benchmark/benchmark.h>
#include <geos/geom/Envelope.h>

#include <cstdio>
#include <memory>

namespace {

constexpr double kSide = 20000.0;    // metres, EPSG:3857
constexpr double kCentreX = 1.262e6; // northern Italy
constexpr double kCentreY = 5.544e6;
constexpr int kLastZoom = 18;

geos::geom::Envelope viewArea()
{
    return geos::geom::Envelope(kCentreX - kSide / 2, kCentreX + kSide / 2, kCentreY - kSide / 2,
                                kCentreY + kSide / 2);
}

struct Cache
{
    kpx::Proj proj;
    kpx::RasterModel raster;
    QSqlDatabase plain;
    QVector<kpx::TileRange> ranges; // per zoom 0 .. kLastZoom
    qint64 tiles = 0;
    qint64 stored = 0;
    bool ready = false;

    Cache()
    {
        if (!raster.open())
            return;
        plain = QSqlDatabase::addDatabase("QSQLITE", "bench_plain");
        plain.setDatabaseName(raster.path());
        ready = plain.open() && fill();
    }

    // Every other tile of the view, in the order of the plan, with a small image.
    bool fill()
    {
        geos::geom::Envelope lonLat;
        if (!proj.project(proj.getProjection(3857), proj.getProjection(4326), viewArea(), lonLat))
            return false;
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");

        if (!plain.transaction())
            return false;
        QSqlQuery tile(plain), bin(plain);
        tile.prepare("insert into tiles(pkid_raster,x,y,z) values(1,?,?,?)");
        bin.prepare("insert into tile_bin(pkid,content) values(?,?)");
        qint64 n = 0;
        for (int z = 0; z <= kLastZoom; ++z) {
            const kpx::TileRange range = kpx::tileRangeInEnvelope(lonLat, z, 1 << z);
            ranges.append(range);
            tiles += range.count();
            for (int x = range.x1; x <= range.x2; ++x) {
                for (int y = range.y1; y <= range.y2; ++y) {
                    if (n++ % 2)
                        continue;
                    tile.addBindValue(x);
                    tile.addBindValue(y);
                    tile.addBindValue(z);
                    if (!tile.exec()) {
                        std::fprintf(stderr, "tiles: %s\n", qPrintable(tile.lastError().text()));
                        return false;
                    }
                    bin.addBindValue(tile.lastInsertId());
                    bin.addBindValue(png);
                    if (!bin.exec()) {
                        std::fprintf(stderr, "tile_bin: %s\n", qPrintable(bin.lastError().text()));
                        return false;
                    }
                    ++stored;
                }
            }
        }
        tile.finish();
        bin.finish();
        return plain.commit();
    }
};

// Made before the run, after the application object, and released before it goes.
std::unique_ptr<Cache> g_cache;

void BM_Plan_OfflineDownload(benchmark::State& state)
{
    Cache& c = *g_cache;
    kpx::OfflineTilePlan plan;
    for (auto _ : state) {
        if (plan.build(viewArea(), QStringLiteral("osm"), c.proj, c.raster) !=
            kpx::OfflineTilePlan::PlanReady) {
            state.SkipWithError("the plan was refused");
            break;
        }
        benchmark::DoNotOptimize(plan.steps().size());
    }
    state.counters["steps"] = double(plan.steps().size());
    state.counters["tiles"] = double(plan.areaTiles());
}

void BM_Plain_CountStoredTiles(benchmark::State& state)
{
    Cache& c = *g_cache;
    qint64 count = 0;
    for (auto _ : state) {
        count = 0;
        c.plain.transaction();
        QSqlQuery q(c.plain);
        q.setForwardOnly(true);
        q.prepare("select count(*) from tiles t join tile_bin b on b.pkid=t.pkid where t.pkid_raster=? "
                  "and t.x between ? and ? and t.y between ? and ? and t.z=?");
        for (int z = 0; z < c.ranges.size(); ++z) {
            const kpx::TileRange& r = c.ranges.at(z);
            q.addBindValue(1);
            q.addBindValue(r.x1);
            q.addBindValue(r.x2);
            q.addBindValue(r.y1);
            q.addBindValue(r.y2);
            q.addBindValue(z);
            if (!q.exec() || !q.next()) {
                state.SkipWithError("count failed");
                return;
            }
            count += q.value(0).toLongLong();
        }
        q.finish();
        c.plain.commit();
        benchmark::DoNotOptimize(count);
    }
    state.counters["stored"] = double(count);
}

void BM_PerTile_TwoLookups(benchmark::State& state)
{
    Cache& c = *g_cache;
    geos::geom::Envelope lonLat;
    c.proj.project(c.proj.getProjection(3857), c.proj.getProjection(4326), viewArea(), lonLat);
    qint64 missing = 0;
    for (auto _ : state) {
        missing = 0;
        QVector<kpx::TileKey> keys;
        for (int z = 0; z <= kLastZoom; ++z) {
            kpx::tilesInEnvelope(keys, lonLat, z, 1 << z);
            for (const kpx::TileKey& key : keys) {
                int id = 0;
                if (!c.raster.getTileId(1, key.x, key.y, key.zoom, id) || id == 0 ||
                    !c.raster.existsTile(id, true))
                    ++missing;
            }
        }
        benchmark::DoNotOptimize(missing);
    }
    state.counters["missing"] = double(missing);
}

BENCHMARK(BM_Plan_OfflineDownload)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Plain_CountStoredTiles)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_PerTile_TwoLookups)->Unit(benchmark::kMillisecond);

} // namespace

bench::Hooks bench::hooks()
{
    Hooks hooks;
    hooks.app = App::Core;
    hooks.scratchHome = true;
    hooks.prepare = [](RatioReporter&) { return make(g_cache, "the benchmark tile cache"); };
    hooks.report = [](RatioReporter& reporter) {
        std::printf("\n%lld tiles in the view, %lld of them stored. Ratio = plan / plain count (target: 2)\n",
                    static_cast<long long>(g_cache->tiles), static_cast<long long>(g_cache->stored));
        reporter.printRatio("offline plan / COUNT of the stored tile keys",
                            "BM_Plan_OfflineDownload/repeats:5", "BM_Plain_CountStoredTiles/repeats:5");
        reporter.printRatio("two lookups per tile / COUNT (for comparison)", "BM_PerTile_TwoLookups",
                            "BM_Plain_CountStoredTiles/repeats:5");
    };
    hooks.release = [] {
        g_cache->plain.close();
        g_cache.reset();
        QSqlDatabase::removeDatabase("bench_plain");
    };
    return hooks;
}
