// Label placement: the standard random point-labelling instances (uniform points in 792 x 612,
// labels 30 x 7, the engine's eight positions) and a map-like mix of points, lines and polygons.
// Prints, per instance size, the share of points labelled, the overlaps among the returned labels
// (must be 0) and the time per run; the greedy start measured in the same run is the reference
// for the share, 50 ms the reference for a whole placement of 2,000 map features.

#include "LabelEngine.h"
#include "LabelGeometry.h"
#include "LabelProblem.h"
#include "Layer.h"
#include "PlacedLabel.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Adapter that lends a GEOS geometry to the engine and keeps ownership. Acquiring returns the same
// pointer each time and releasing does nothing, so one instance can serve repeated placements. The
// geometry is destroyed only with this object.
class OwnedGeometry : public lbl::LabelGeometry
{
public:
    explicit OwnedGeometry(GEOSGeometry* g) : m_geometry(g) {}
    ~OwnedGeometry() override { GEOSGeom_destroy(m_geometry); }
    GEOSGeometry* acquireGeometry() override { return m_geometry; }
    void releaseGeometry(GEOSGeometry*) override {}

private:
    GEOSGeometry* m_geometry;
};

// Builds a line string, or a polygon without holes when ring is set, from a flat x, y, x, y list.
// GEOS wants a closed ring, so the first point is repeated at the end: six vertices arrive as 12
// doubles and give a sequence of 7 points. Sequence and ring pass into the geometry built from
// them, so the caller has one object to destroy.
GEOSGeometry* makeLine(const std::vector<double>& xy, bool ring)
{
    const unsigned int n = static_cast<unsigned int>(xy.size() / 2);
    GEOSCoordSequence* seq = GEOSCoordSeq_create(n + (ring ? 1 : 0), 2);
    for (unsigned int i = 0; i < n; ++i)
        GEOSCoordSeq_setXY(seq, i, xy[2 * i], xy[2 * i + 1]);
    if (ring) {
        GEOSCoordSeq_setXY(seq, n, xy[0], xy[1]);
        return GEOSGeom_createPolygon(GEOSGeom_createLinearRing(seq), nullptr, 0);
    }
    return GEOSGeom_createLineString(seq);
}

// Silences the engine's per-run diagnostics while benchmarks run.
struct QuietStdout
{
    // Must stay declared before old, whose initialiser already redirects std::cout into this
    // buffer. The destructor body puts the old buffer back before the sink goes away.
    std::stringstream sink;
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    ~QuietStdout() { std::cout.rdbuf(old); }
};

// Sums over the benchmark calls of one instance size. The labelled and greedy shares (0 to 1) and
// the mean seconds are divided by runs in the report, while overlaps stays a total, so one overlap
// in one seed still shows.
struct Row
{
    int points = 0;
    int runs = 0;
    double labelled = 0;
    double greedy = 0;
    int overlaps = 0;
    double seconds = 0;
};
// Keyed by point count, so the report lists the sizes in ascending order.
std::map<int, Row> g_rows;
// Mean seconds per placement under the printed description; a repeated run of the same case
// overwrites its entry.
std::map<std::string, double> g_mapTimes;

int countOverlaps(const std::list<lbl::PlacedLabel*>& labels)
{
    // Point labels are upright: their interiors overlap when both open intervals do.
    std::vector<const lbl::PlacedLabel*> all(labels.begin(), labels.end());
    // Sorting by left edge lets the inner loop stop at the first label starting at or beyond the
    // right edge of label i, since the later ones start no further left. Each pair is looked at
    // once, from its earlier label.
    std::sort(all.begin(), all.end(), [](auto a, auto b) { return a->cornerX(0) < b->cornerX(0); });
    int overlaps = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The 1e-9 margin keeps labels that merely touch from counting. With one label spanning 0
        // to 30 and the next starting at 30, 30 < 30 - 1e-9 is false and the scan ends.
        for (std::size_t j = i + 1; j < all.size() && all[j]->cornerX(0) < all[i]->cornerX(2) - 1e-9; ++j) {
            if (all[j]->cornerY(0) < all[i]->cornerY(2) - 1e-9 &&
                all[i]->cornerY(0) < all[j]->cornerY(2) - 1e-9)
                ++overlaps;
        }
    }
    return overlaps;
}

struct RandomInstance
{
    std::unique_ptr<lbl::LabelEngine> engine;
    // Declared after the engine, so the geometries are destroyed while the engine still exists.
    // The unique_ptr keeps each adapter's address stable when the vector grows, as the layer was
    // given the raw pointer.
    std::vector<std::unique_ptr<OwnedGeometry>> geometries;

    RandomInstance(int points, unsigned seed) : engine(std::make_unique<lbl::LabelEngine>())
    {
        engine->setDistanceUnit(lbl::LabelEngine::Pixel);
        engine->setSearchMethod(0);
        lbl::Layer* layer = engine->createLayer("points", -1, -1, 0, 0, 1, false, true, true);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> x(0, 792), y(0, 612);
        for (int i = 0; i < points; ++i) {
            geometries.push_back(
                std::make_unique<OwnedGeometry>(GEOSGeom_createPointFromXY(x(random), y(random))));
            layer->insertFeature(std::to_string(i).c_str(), geometries.back().get(), 30, 7);
        }
    }
};

// Min x, min y, max x, max y. The margin around the 792 x 612 field leaves room for labels of
// border points: a 30 wide label starting at x = 792 ends at 822, inside 832.
const double RandomArea[4] = {-40, -20, 832, 632};

void BM_RandomPoints(benchmark::State& state)
{
    QuietStdout quiet;
    const int points = static_cast<int>(state.range(0));
    const unsigned seed = static_cast<unsigned>(state.range(1));
    RandomInstance instance(points, seed);
    {
        // Untimed warm-up. The caller frees both the labels and the list holding them, here and
        // after each timed run.
        std::list<lbl::PlacedLabel*>* labels = instance.engine->placeLabels(1, RandomArea, nullptr, false);
        for (auto* l : *labels)
            delete l;
        delete labels;
    }
    int labelled = 0, overlaps = 0;
    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::list<lbl::PlacedLabel*>* labels = instance.engine->placeLabels(1, RandomArea, nullptr, false);
        // The clock stops before the overlap count and the deletes, so the reported seconds cover
        // placement alone. The library's own loop time includes that extra work.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        labelled = static_cast<int>(labels->size());
        overlaps = countOverlaps(*labels);
        for (auto* l : *labels)
            delete l;
        delete labels;
    }
    // The greedy start alone, the reference for the search's share.
    std::unique_ptr<lbl::LabelProblem> problem =
        lbl::LabelProblem::build(instance.engine.get(), {{"points", 1.0}}, RandomArea, 1);
    // The start solution has to exist before it is evaluated, and conflictFree is read after both
    // steps. This happens outside the timed loop.
    problem->initialSolution();
    problem->evaluate();

    Row& row = g_rows[points];
    row.points = points;
    row.runs += 1;
    // The cast avoids integer division, which would turn 950 of 1000 into 0 instead of 0.95.
    row.labelled += double(labelled) / points;
    row.greedy += double(problem->conflictFree) / points;
    row.overlaps += overlaps;
    row.seconds += seconds / runs;
    state.counters["labelled"] = double(labelled) / points;
    state.counters["greedy"] = double(problem->conflictFree) / points;
    state.counters["overlaps"] = overlaps;
}

// Seven sizes with five seeds each give 35 instances. The order of the pair must match range(0)
// and range(1) in the benchmark.
void randomArgs(benchmark::internal::Benchmark* b)
{
    for (int points : {100, 250, 500, 750, 1000, 1250, 1500})
        for (int seed = 1; seed <= 5; ++seed)
            b->Args({points, seed});
}
// The fixed iteration count also keeps the library from calling the function several times to find
// one, which would add extra runs to the summed rows.
BENCHMARK(BM_RandomPoints)->Apply(randomArgs)->Unit(benchmark::kMillisecond)->Iterations(3);

// A screen of map features: numbered points, polylines with labels on both sides, and polygons
// labelled at their interior point, as the map's label pass registers them.
struct MapInstance
{
    std::unique_ptr<lbl::LabelEngine> engine;
    std::vector<std::unique_ptr<OwnedGeometry>> geometries;

    MapInstance(int points, int lines, int polygons, unsigned seed)
        : engine(std::make_unique<lbl::LabelEngine>())
    {
        engine->setDistanceUnit(lbl::LabelEngine::Pixel);
        engine->setSearchMethod(0);
        lbl::Layer* pointLayer = engine->createLayer("nodes_P", -1, -1, 0, 0, 1, false, true, true);
        lbl::Layer* lineLayer = engine->createLayer("routes_L", -1, -1, 4, 0, 1, false, true, true);
        lbl::Layer* polygonLayer = engine->createLayer("parcels_O", -1, -1, 0, 0, 1, false, true, true);
        std::mt19937 random(seed);
        // Positions reach 50 units past a 1920 x 1080 view on each side, so some features lie
        // partly or wholly outside it.
        std::uniform_real_distribution<double> x(-50, 1970), y(-50, 1130), unit(0, 1);
        auto width = [&]() { return 20 + 40 * unit(random); };
        // Runs on across the three layers, so no two features share an id: with 1300 points, the
        // first line gets 1300.
        int id = 0;
        for (int i = 0; i < points; ++i) {
            geometries.push_back(
                std::make_unique<OwnedGeometry>(GEOSGeom_createPointFromXY(x(random), y(random))));
            pointLayer->insertFeature(std::to_string(id++).c_str(), geometries.back().get(), width(), 12);
        }
        for (int i = 0; i < lines; ++i) {
            std::vector<double> xy{x(random), y(random)};
            // Gives 2 to 6 vertices; a draw of 0.5 yields 2 + 2 = 4.
            const int vertices = 2 + static_cast<int>(unit(random) * 5);
            double heading = unit(random) * 6.283;
            for (int v = 1; v < vertices; ++v) {
                heading += (unit(random) - 0.5);
                const double step = 30 + 120 * unit(random);
                // The same index serves both pushes because the first one lengthens the list. From
                // {10, 20}, size 2 picks element 0, the previous x; then size 3 picks element 1,
                // the previous y.
                xy.push_back(xy[xy.size() - 2] + step * std::cos(heading));
                xy.push_back(xy[xy.size() - 2] + step * std::sin(heading));
            }
            geometries.push_back(std::make_unique<OwnedGeometry>(makeLine(xy, false)));
            lineLayer->insertFeature(std::to_string(id++).c_str(), geometries.back().get(), width(), 12);
        }
        for (int i = 0; i < polygons; ++i) {
            const double cx = x(random), cy = y(random), r = 20 + 60 * unit(random);
            std::vector<double> xy;
            for (int v = 0; v < 6; ++v) {
                // Six directions about 60 degrees apart, each at 70 to 100 percent of r, so r = 50
                // puts the vertices 35 to 50 from the centre. The rising angle keeps the outline
                // from crossing itself.
                const double a = v * 6.283 / 6, rr = r * (0.7 + 0.3 * unit(random));
                xy.push_back(cx + rr * std::cos(a));
                xy.push_back(cy + rr * std::sin(a));
            }
            geometries.push_back(std::make_unique<OwnedGeometry>(makeLine(xy, true)));
            polygonLayer->insertFeature(std::to_string(id++).c_str(), geometries.back().get(), width(), 12);
        }
    }
};

// The 1920 x 1080 view shrunk by 25 on each side.
const double ScreenArea[4] = {25, 25, 1895, 1055};

// The seed is fixed at 7, so the cases differ only in their feature counts. The name is the key
// under which the report prints the time.
void BM_MapLike(benchmark::State& state, int points, int lines, int polygons, const char* name)
{
    QuietStdout quiet;
    MapInstance instance(points, lines, polygons, 7);
    // One untimed run first: a map places its labels on every repaint, so the steady state is
    // what counts, not the first touch of fresh memory.
    {
        std::list<lbl::PlacedLabel*>* labels = instance.engine->placeLabels(1, ScreenArea, nullptr, false);
        for (auto* l : *labels)
            delete l;
        delete labels;
    }
    double seconds = 0;
    int runs = 0;
    int labelled = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::list<lbl::PlacedLabel*>* labels = instance.engine->placeLabels(1, ScreenArea, nullptr, false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        labelled = static_cast<int>(labels->size());
        for (auto* l : *labels)
            delete l;
        delete labels;
    }
    g_mapTimes[name] = seconds / runs;
    // Built after timing, only to read the problem's size for the counters. The layer names must
    // match those given to createLayer in MapInstance.
    std::unique_ptr<lbl::LabelProblem> problem = lbl::LabelProblem::build(
        instance.engine.get(), {{"nodes_P", 1.0}, {"routes_L", 1.0}, {"parcels_O", 1.0}}, ScreenArea, 1);
    state.counters["parts"] = problem->nbft;
    state.counters["candidates"] = problem->totalCandidates;
    state.counters["candidate_conflicts"] = problem->overlapTotal;
    state.counters["labels"] = labelled;
    // A mean of 40 ms gives 0.8; values above 1 miss the target.
    state.counters["ratio_to_50ms"] = seconds / runs / 0.050;
}
BENCHMARK_CAPTURE(BM_MapLike, features2000, 1300, 500, 200,
                  "2,000 map features (1300 points, 500 lines, 200 polygons)")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_MapLike, features7500, 5000, 2000, 500, "5,000 points, 2,000 lines, 500 polygons")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

bench::Hooks bench::hooks()
{
    // GEOS stays initialised between the instances.
    static std::unique_ptr<lbl::LabelEngine> keepGeosAlive;
    Hooks hooks;
    hooks.ratios = false;
    hooks.prepare = [](RatioReporter&) {
        // This engine lives from prepare to release, spanning the instances that create and
        // destroy their own.
        keepGeosAlive = std::make_unique<lbl::LabelEngine>();
        return true;
    };
    hooks.report = [](RatioReporter&) {
        std::printf("\nRandom point labelling, 792 x 612, labels 30 x 7, 8 positions, chain search (averages "
                    "over seeds)\n");
        std::printf("%8s %6s %10s %10s %9s %10s\n", "points", "seeds", "labelled", "greedy", "overlaps",
                    "ms/run");
        for (const auto& entry : g_rows) {
            const Row& r = entry.second;
            std::printf("%8d %6d %9.2f%% %9.2f%% %9d %10.2f\n", r.points, r.runs, 100 * r.labelled / r.runs,
                        100 * r.greedy / r.runs, r.overlaps, 1000 * r.seconds / r.runs);
        }
        const auto thousand = g_rows.find(1000);
        // The row is missing when a benchmark filter leaves out the 1,000 point size, so the
        // summary line is then skipped.
        if (thousand != g_rows.end() && thousand->second.runs > 0) {
            const Row& r = thousand->second;
            const double share = r.labelled / r.runs;
            // A share of 0.945 prints as 94.50% and 1.05 x the target.
            std::printf("  1,000 points: %.2f%% labelled, %.2f x the 90%% target; %d overlaps (must be 0)\n",
                        100 * share, share / 0.90, r.overlaps);
        }
        std::printf("\nMap-like placements in a 1920 x 1080 view\n");
        for (const auto& entry : g_mapTimes)
            std::printf("  %-60s %8.2f ms  (%.2f x the 50 ms target)\n", entry.first.c_str(),
                        1000 * entry.second, entry.second / 0.050);
    };
    hooks.release = [] { keepGeosAlive.reset(); };
    return hooks;
}
