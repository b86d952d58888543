// The survey store's two hot paths on a database of 100,000 nodes and 100,000 segments, each
// measured beside a plain SELECT of the same rows on the same file in the same run:
// - rebuilding the spatial index (refreshSpatialIndex), against reading the rows it indexes;
// - loading the nodes of a map view that holds about 10,000 of them through a load worker's own
//   connection (loadNodes), against one SELECT of the same rows by their boxes.
// Prints each measurement and the ratios of the store to the plain SELECT.
#include "GPoint3d.h"
#include "Source.h"
#include "VivIvodo.h"
#include "WorkDbContext.h"

#include "BenchMain.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <geos/geom/Envelope.h>
#include <geos/geom/GeometryFactory.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr int kNodes = 100000;
constexpr int kSegments = 100000;
constexpr double kArea = 1e5;    // the survey area: a 100 km square
constexpr double kOriginX = 1e6; // EPSG:3857 metres, somewhere in northern Italy
constexpr double kOriginY = 5.6e6;

// A square in the middle of the area covering a tenth of it: about 10,000 nodes.
geos::geom::Envelope viewEnvelope()
{
    // A tenth of 1e10 square metres is 1e9, a square with a side of 31,622.78 m. Centred in the
    // area, it spans x from 1,034,188.61 to 1,065,811.39.
    const double side = kArea * std::sqrt(0.1);
    const double x = kOriginX + (kArea - side) / 2;
    const double y = kOriginY + (kArea - side) / 2;
    return geos::geom::Envelope(x, x + side, y, y + side);
}

class BenchModel : public VivIvodo
{
public:
    BenchModel() : VivIvodo("VINDO") {}
    QSqlDatabase& handle() { return db; }
};

// The database, the data model on it and a plain connection to the same file; made once.
struct Store
{
    std::unique_ptr<BenchModel> model;
    std::unique_ptr<WorkDbContext> worker; // a load worker's connection
    QSqlDatabase plain;
    bool ready = false;

    // Each stage needs the one before it, and a failure returns with ready still false. The two
    // extra connections are opened after fill has committed, on the path the model reports, so the
    // three work on one file.
    Store()
    {
        model.reset(new BenchModel);
        if (!model->openDb() || !model->createDbStructure() || !model->setSeed("ab") || !fill())
            return;
        worker.reset(new WorkDbContext(0));
        worker->dbFilePath = model->getDbFilePath();
        // A connection name of its own keeps addDatabase from replacing another connection; the
        // release hook removes it by this name.
        plain = QSqlDatabase::addDatabase("QSQLITE", "bench_plain");
        plain.setDatabaseName(model->getDbFilePath());
        ready = worker->open() && plain.open();
    }

    bool fill()
    {
        QSqlDatabase& db = model->handle();
        std::mt19937_64 rng(20240601);
        std::uniform_real_distribution<double> pos(0, kArea);
        std::uniform_real_distribution<double> step(-150, 150);
        std::uniform_int_distribution<int> pick(0, 99);
        const int types[] = {3, 3, 3, 9, 10, 18, 19, 20};
        // One transaction for the 200,000 inserts; outside one, SQLite would commit each insert by
        // itself, which is far slower.
        if (!db.transaction())
            return false;
        QSqlQuery q(db);
        q.prepare("insert into nodes(code,node_type,notes,notes_on_map,nome,source,ziv_type,geom,"
                  "xmin,ymin,xmax,ymax) values(?,?,?,?,?,?,?,?,?,?,?,?)");
        std::vector<GPoint3d> at(kNodes);
        for (int i = 0; i < kNodes; ++i) {
            const GPoint3d p(kOriginX + pos(rng), kOriginY + pos(rng), 0);
            at[i] = p;
            // One draw decides the whole mix of a node. With r = 7 the type is types[7] = 20,
            // there is a note with notes_on_map 1, nome is "7", source 0 and ziv_type 1; with r =
            // 95 the type is again 20, but note and nome are null strings, source is 1 and
            // ziv_type 0. Values are bound by position, so their order has to follow the column
            // list.
            const int r = pick(rng);
            q.addBindValue(QString("ab_N%1").arg(i + 1));
            q.addBindValue(types[r % 8]);
            q.addBindValue(r < 30 ? QString("nota %1").arg(i) : QString());
            q.addBindValue(r < 10 ? 1 : 0);
            q.addBindValue(r < 20 ? QString::number(r) : QString());
            q.addBindValue(r < 70 ? 0 : (r < 90 ? 2 : 1));
            q.addBindValue(r < 5 ? 1 : 0);
            q.addBindValue(p.toGeoJson());
            // Rounded outwards to whole metres, so the box never excludes its point: x = 1000123.4
            // gives 1000123 to 1000124.
            q.addBindValue(std::floor(p.x));
            q.addBindValue(std::floor(p.y));
            q.addBindValue(std::ceil(p.x));
            q.addBindValue(std::ceil(p.y));
            if (!q.exec()) {
                std::fprintf(stderr, "nodes: %s\n", qPrintable(q.lastError().text()));
                return false;
            }
        }
        q.prepare("insert into segments(code,node_a,node_b,geom,xmin,ymin,xmax,ymax)"
                  " values(?,?,?,?,?,?,?,?)");
        // Segment i starts at at[i] and names the next node's code as its other end; the modulo
        // turns the last one, i = 99,999, back to ab_N1. The line itself stays near its first
        // node, within 150 m on each axis at the bend and 300 m at its end.
        for (int i = 0; i < kSegments; ++i) {
            // From a node to a point near it, through one bend.
            const GPoint3d& a = at[i % kNodes];
            const double bx = a.x + step(rng), by = a.y + step(rng);
            const double cx = bx + step(rng), cy = by + step(rng);
            q.addBindValue(QString("ab_S%1").arg(i + 1));
            q.addBindValue(QString("ab_N%1").arg(i % kNodes + 1));
            q.addBindValue(QString("ab_N%1").arg((i + 1) % kNodes + 1));
            // Fixed notation with six decimals matters: the default form of arg keeps six
            // significant digits and would write 1012345.678 as 1.01235e+06.
            q.addBindValue(
                QString("{\"type\":\"MultiLineString\",\"coordinates\":[[[%1,%2],[%3,%4],[%5,%6]]]}")
                    .arg(a.x, 0, 'f', 6)
                    .arg(a.y, 0, 'f', 6)
                    .arg(bx, 0, 'f', 6)
                    .arg(by, 0, 'f', 6)
                    .arg(cx, 0, 'f', 6)
                    .arg(cy, 0, 'f', 6));
            q.addBindValue(std::floor(std::min({a.x, bx, cx})));
            q.addBindValue(std::floor(std::min({a.y, by, cy})));
            q.addBindValue(std::ceil(std::max({a.x, bx, cx})));
            q.addBindValue(std::ceil(std::max({a.y, by, cy})));
            if (!q.exec()) {
                std::fprintf(stderr, "segments: %s\n", qPrintable(q.lastError().text()));
                return false;
            }
        }
        // Resets the insert statement so that it is no longer active when the transaction commits.
        q.finish();
        return db.commit();
    }
};

// Made before the run, after the application object, and released before it goes.
std::unique_ptr<Store> g_store;

Store& store()
{
    return *g_store;
}

void BM_Store_RefreshSpatialIndex(benchmark::State& state)
{
    VivIvodo& model = *store().model;
    for (auto _ : state)
        model.refreshSpatialIndex(0);
    // Every node and segment indexed.
    state.counters["rows"] = double(kNodes + kSegments);
}

void BM_Plain_SelectIndexedRows(benchmark::State& state)
{
    QSqlDatabase& db = store().plain;
    long rows = 0;
    for (auto _ : state) {
        rows = 0;
        // 64 bits, because a row adds about 13 million, which over 200,000 rows comes to about
        // 2.7e12.
        qint64 sum = 0;
        // Both queries share the loop below, so it adds the five columns they have in common;
        // source is fetched but has no place in the sum.
        for (const char* sql : {"select xmin,ymin,xmax,ymax,pkid,source from nodes",
                                "select xmin,ymin,xmax,ymax,pkid from segments where geom is not null"}) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.exec(QLatin1String(sql));
            while (q.next()) {
                sum += q.value(0).toInt() + q.value(1).toInt() + q.value(2).toInt() + q.value(3).toInt() +
                       q.value(4).toInt();
                ++rows;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
}

void BM_Store_LoadNodes(benchmark::State& state)
{
    Store& s = store();
    // Done before the timed loop, so the load finds a rebuilt index even when the rebuild
    // benchmark is filtered out.
    s.model->refreshSpatialIndex(0);
    s.model->themeStore.nodeTheme = 0;
    // Declared before the source and so destroyed after it; the source is given a plain pointer to
    // it.
    auto factory = geos::geom::GeometryFactory::create();
    kpx::Source source(factory.get(), nullptr, QStringLiteral("nodes"), nullptr);
    source.attributeDescriptor.create("theme,notes");
    source.settingsDescriptor.create("notes_mode,filter");
    source.settings = {0, 0};
    const geos::geom::Envelope view = viewEnvelope();
    for (auto _ : state) {
        QString error;
        // The source is locked as a loader for the length of the load and unlocked before the
        // result is looked at, so the error exit does not leave it locked. Nothing here empties it
        // between iterations: from the second on, the load meets what the earlier one left.
        source.lock(kpx::Source::LockLoader);
        const bool ok = s.model->loadNodes(s.worker.get(), &source, view, error);
        source.unlock();
        if (!ok) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
    // Counted before the features are cleared; about 10,000 are expected. Clearing takes the
    // loader lock again.
    state.counters["features"] = double(source.countFeatures());
    source.lock(kpx::Source::LockLoader);
    source.clearFeatures(false);
    source.unlock();
}

void BM_Plain_SelectViewNodes(benchmark::State& state)
{
    QSqlDatabase& db = store().plain;
    const geos::geom::Envelope view = viewEnvelope();
    long rows = 0;
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Two boxes overlap when each one's maximum reaches the other's minimum on both axes. The
        // stored boxes are whole metres, so a node just outside the view can be selected too: x =
        // 1034188.2 has xmax 1034189, past the view's edge at 1034188.61.
        q.prepare("select pkid,geom,notes,notes_on_map,id_master,node_type,nome,source,ziv_type from nodes"
                  " where xmax>=? and xmin<=? and ymax>=? and ymin<=?");
        q.addBindValue(view.getMinX());
        q.addBindValue(view.getMaxX());
        q.addBindValue(view.getMinY());
        q.addBindValue(view.getMaxY());
        q.exec();
        rows = 0;
        qint64 sum = 0;
        while (q.next()) {
            sum += q.value(0).toInt() + q.value(1).toString().size() + q.value(2).toString().size() +
                   q.value(3).toInt() + q.value(4).toInt() + q.value(5).toInt() +
                   q.value(6).toString().size() + q.value(7).toInt() + q.value(8).toInt();
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
}

BENCHMARK(BM_Store_RefreshSpatialIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_SelectIndexedRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_LoadNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_SelectViewNodes)->Unit(benchmark::kMillisecond);

} // namespace

bench::Hooks bench::hooks()
{
    Hooks hooks;
    hooks.app = App::Core;
    hooks.scratchHome = true;
    hooks.prepare = [](RatioReporter&) { return make(g_store, "the benchmark database"); };
    hooks.report = [](RatioReporter& reporter) {
        std::printf(
            "\n%d nodes, %d segments. Ratio = store / plain SELECT of the same rows (targets: 4, 5)\n",
            kNodes, kSegments);
        reporter.printRatio("index rebuild / SELECT of its rows", "BM_Store_RefreshSpatialIndex",
                            "BM_Plain_SelectIndexedRows");
        reporter.printRatio("view load of nodes / SELECT of the view's rows", "BM_Store_LoadNodes",
                            "BM_Plain_SelectViewNodes");
    };
    hooks.release = [] {
        // The Store goes first because it holds a handle to bench_plain, and Qt wants no handle
        // left when a connection is removed.
        g_store.reset();
        QSqlDatabase::removeDatabase("bench_plain");
    };
    return hooks;
}
