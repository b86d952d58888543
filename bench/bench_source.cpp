// Loading 100,000 point features into a map source and searching it with 10,000 windows, against the
// same work done with GEOS alone (its template STR tree over a map of the same points). Prints each
// measurement and the ratios of the source to the reference.
#include "Source.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <geos/geom/Coordinate.h>
#include <geos/geom/Envelope.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/geom/Point.h>
#include <geos/index/strtree/TemplateSTRtree.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 100000;
constexpr int kWindows = 10000;

// Points spread over a 100 km square (a survey area) and windows of 100 to 1,000 m, like map views
// at street zoom levels: a handful of hits per window.
const std::vector<geos::geom::Coordinate>& points()
{
    // Built by the lambda on the first call and then handed out by reference, so later calls cost
    // next to nothing. The fixed seed repeats the same points from run to run, and both sides read
    // this one vector.
    static const std::vector<geos::geom::Coordinate> data = [] {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> pos(0, 1e5);
        std::vector<geos::geom::Coordinate> v;
        v.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i)
            v.emplace_back(1e6 + pos(rng), 5e6 + pos(rng));
        return v;
    }();
    return data;
}

const std::vector<geos::geom::Envelope>& windows()
{
    static const std::vector<geos::geom::Envelope> data = [] {
        std::mt19937_64 rng(7);
        // A window averages 550 m a side, about 302,500 square metres; at 100,000 points over 1e10
        // square metres that makes about 3 hits. Its lower corner lies inside the square, but it
        // may reach up to 1,000 m past the far edges, where there are no points.
        std::uniform_real_distribution<double> pos(0, 1e5), size(100, 1000);
        std::vector<geos::geom::Envelope> v;
        v.reserve(kWindows);
        for (int i = 0; i < kWindows; ++i) {
            const double x = 1e6 + pos(rng);
            const double y = 5e6 + pos(rng);
            v.emplace_back(x, x + size(rng), y, y + size(rng));
        }
        return v;
    }();
    return data;
}

const geos::geom::GeometryFactory* factory()
{
    // GEOS geometries keep a plain pointer to the factory that made them, so this one is a static
    // and outlives the sources and references built in the benchmarks.
    static const geos::geom::GeometryFactory::Ptr f = geos::geom::GeometryFactory::create();
    return f.get();
}

void fillSource(kpx::Source& source)
{
    auto* f = const_cast<geos::geom::GeometryFactory*>(factory());
    for (const auto& c : points())
        source.addFeature(source.createFeature(0, f->createPoint(c)));
}

// The reference: the same geometries kept by id and indexed by GEOS.
struct Reference
{
    std::map<int, std::unique_ptr<geos::geom::Point>> features;
    // Holds ids with their boxes, not geometries; the map above owns the points.
    geos::index::strtree::TemplateSTRtree<int> index;

    void fill()
    {
        int id = 0;
        for (const auto& c : points()) {
            std::unique_ptr<geos::geom::Point> p(factory()->createPoint(c));
            // The box is read before the point is moved into the map, after which p is empty. The
            // id is raised here, so ids run from 1 to 100,000 and the next line stores the point
            // under the same one.
            index.insert(*p->getEnvelopeInternal(), ++id);
            features.emplace(id, std::move(p));
        }
        // An STR tree is packed once, after its last insert. Left out, the packing would fall into
        // the first query and be timed with the search instead of the load.
        index.build();
    }
};

void BM_Source_Load(benchmark::State& state)
{
    // Generates the points before the clock starts.
    points();
    for (auto _ : state) {
        // On the heap, so that destroying it can be placed between PauseTiming and ResumeTiming
        // and stay out of the load time.
        auto source = std::make_unique<kpx::Source>(const_cast<geos::geom::GeometryFactory*>(factory()),
                                                    nullptr, QStringLiteral("nodes"), nullptr);
        fillSource(*source);
        benchmark::DoNotOptimize(source->countFeatures());
        state.PauseTiming();
        source.reset();
        state.ResumeTiming();
    }
}

void BM_Reference_Load(benchmark::State& state)
{
    points();
    for (auto _ : state) {
        auto reference = std::make_unique<Reference>();
        reference->fill();
        benchmark::DoNotOptimize(reference->features.size());
        state.PauseTiming();
        reference.reset();
        state.ResumeTiming();
    }
}

void BM_Source_Search(benchmark::State& state)
{
    kpx::Source source(const_cast<geos::geom::GeometryFactory*>(factory()), nullptr, QStringLiteral("nodes"),
                       nullptr);
    fillSource(source);
    QVector<int> hits;
    long total = 0;
    for (auto _ : state) {
        // Reset per iteration, so the counter reports the hits of one pass over the windows,
        // however many passes are run.
        total = 0;
        for (const auto& w : windows())
            total += source.search(w, hits, nullptr);
        benchmark::DoNotOptimize(total);
    }
    state.counters["hits"] = double(total);
}

void BM_Reference_Search(benchmark::State& state)
{
    Reference reference;
    reference.fill();
    std::vector<int> hits;
    long total = 0;
    for (auto _ : state) {
        total = 0;
        for (const auto& w : windows()) {
            // The callback only appends, so without this the hits of earlier windows would be
            // counted again. The capacity is kept, which spares new allocations.
            hits.clear();
            reference.index.query(w, [&hits](int id) { hits.push_back(id); });
            total += long(hits.size());
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["hits"] = double(total);
}

BENCHMARK(BM_Source_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Source_Search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_Search)->Unit(benchmark::kMillisecond);

} // namespace

bench::Hooks bench::hooks()
{
    Hooks hooks;
    hooks.report = [](RatioReporter& reporter) {
        std::printf("\n%d point features, %d window searches. Ratio = source / GEOS reference\n", kPoints,
                    kWindows);
        reporter.printRatio("load: Source / map + STR tree", "BM_Source_Load", "BM_Reference_Load", 40);
        reporter.printRatio("search: Source / STR tree", "BM_Source_Search", "BM_Reference_Search", 40);
    };
    return hooks;
}
