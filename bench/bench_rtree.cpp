// The map engine's R-tree against GEOS's STR trees on the same data: 100,000 random boxes inserted,
// then 10,000 window searches. Prints each measurement and the ratios of ours to GEOS's.
// Target: our searches take no more than 1.5 times as long as GEOS's.

#include "RTree.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <geos/geom/Envelope.h>
#include <geos/index/ItemVisitor.h>
#include <geos/index/strtree/STRtree.h>
#include <geos/index/strtree/TemplateSTRtree.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Tree = RTree<int, double, 2, double, 8, 4>;

// The index of a box, 0 to 99,999, is the item stored in each tree.
constexpr int kBoxes = 100000;
constexpr int kWindows = 10000;

struct Box
{
    // Both corners are stored minimum first; the envelopes below take their bounds in another
    // order.
    double minX, minY, maxX, maxY;
};

// A square map of 1,000 km with features up to 1 km wide, searched with windows up to 10 km wide:
// about a dozen hits per window, like a map view over a survey area.
const std::vector<Box>& boxes()
{
    // Generated once, on the first call, and then shared, so the trees are all filled with
    // identical boxes in the same order.
    static const std::vector<Box> data = [] {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> pos(0, 1e6), size(0, 1000);
        std::vector<Box> v(kBoxes);
        for (Box& b : v) {
            b.minX = pos(rng);
            b.minY = pos(rng);
            // Adding a size that is never negative keeps each maximum at or above its minimum; a
            // box may reach up to 1,000 past the map's edge.
            b.maxX = b.minX + size(rng);
            b.maxY = b.minY + size(rng);
        }
        return v;
    }();
    return data;
}

const std::vector<Box>& windows()
{
    static const std::vector<Box> data = [] {
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> pos(0, 1e6), size(1000, 10000);
        std::vector<Box> v(kWindows);
        for (Box& b : v) {
            b.minX = pos(rng);
            b.minY = pos(rng);
            b.maxX = b.minX + size(rng);
            b.maxY = b.minY + size(rng);
        }
        return v;
    }();
    return data;
}

// Boxes go in one at a time and the tree is ready for searching after the last, with no separate
// build step.
void fillTree(Tree& tree)
{
    const auto& data = boxes();
    for (int i = 0; i < kBoxes; ++i) {
        const double mn[2] = {data[i].minX, data[i].minY};
        const double mx[2] = {data[i].maxX, data[i].maxY};
        tree.insert(mn, mx, i);
    }
}

// STRtree keeps pointers to the envelopes it is given.
std::vector<geos::geom::Envelope>& envelopes()
{
    // The static vector outlives the trees. It must not be resized once filled, or the pointers
    // held by an STRtree would dangle.
    static std::vector<geos::geom::Envelope> data = [] {
        std::vector<geos::geom::Envelope> v;
        v.reserve(kBoxes);
        // Envelope takes both x bounds and then both y bounds: the box (1, 2, 3, 4) becomes
        // Envelope(1, 3, 2, 4).
        for (const Box& b : boxes())
            v.emplace_back(b.minX, b.maxX, b.minY, b.maxY);
        return v;
    }();
    return data;
}

void fillStrtree(geos::index::strtree::STRtree& tree)
{
    auto& env = envelopes();
    // The index itself travels as the pointer value, so item 0 is a null pointer and no item may
    // be dereferenced.
    for (int i = 0; i < kBoxes; ++i)
        tree.insert(&env[i], reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    // Without this call the tree would be built by its first query, moving that cost from the
    // insert benchmark into the search. Nothing can be inserted afterwards.
    tree.build();
}

void fillTemplateStrtree(geos::index::strtree::TemplateSTRtree<int>& tree)
{
    const auto& env = envelopes();
    for (int i = 0; i < kBoxes; ++i)
        tree.insert(env[i], i);
    tree.build();
}

// Counts hits without reading the item, which is a number and not an address.
class CountingVisitor : public geos::index::ItemVisitor
{
public:
    void visitItem(void*) override { ++count; }
    long count = 0;
};

void BM_RTree_Insert(benchmark::State& state)
{
    // Creates the shared data before timing starts, or the first iteration would pay for the
    // random numbers.
    boxes();
    for (auto _ : state) {
        // The tree lives for one iteration, so its destruction is timed along with the inserts.
        Tree tree;
        fillTree(tree);
        benchmark::ClobberMemory();
    }
}

void BM_GeosSTRtree_Insert(benchmark::State& state)
{
    // Prepares the envelopes, and through them the boxes, outside the timed loop.
    envelopes();
    for (auto _ : state) {
        geos::index::strtree::STRtree tree;
        fillStrtree(tree);
        benchmark::ClobberMemory();
    }
}

void BM_GeosTemplateSTRtree_Insert(benchmark::State& state)
{
    envelopes();
    for (auto _ : state) {
        geos::index::strtree::TemplateSTRtree<int> tree;
        fillTemplateStrtree(tree);
        benchmark::ClobberMemory();
    }
}

void BM_RTree_Search(benchmark::State& state)
{
    Tree tree;
    fillTree(tree);
    const auto& win = windows();
    long hits = 0;
    for (auto _ : state) {
        // Reset for each pass, so the counter holds the hits of one pass over the windows, however
        // many iterations run.
        hits = 0;
        for (const Box& w : win) {
            const double mn[2] = {w.minX, w.minY};
            const double mx[2] = {w.maxX, w.maxY};
            // Returning true continues the search; false would end it at the first hit.
            tree.search(mn, mx, [&hits](int) {
                ++hits;
                return true;
            });
        }
        benchmark::DoNotOptimize(hits);
    }
    // All three searches use the same boxes and windows, so their hits counters should agree; a
    // difference means the trees answer differently.
    state.counters["hits"] = double(hits);
}

void BM_GeosSTRtree_Search(benchmark::State& state)
{
    geos::index::strtree::STRtree tree;
    fillStrtree(tree);
    // The windows are converted beforehand, so the timed loop holds only queries.
    std::vector<geos::geom::Envelope> win;
    for (const Box& w : windows())
        win.emplace_back(w.minX, w.maxX, w.minY, w.maxY);
    long hits = 0;
    for (auto _ : state) {
        CountingVisitor visitor;
        for (const auto& w : win)
            tree.query(&w, visitor);
        hits = visitor.count;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
}

void BM_GeosTemplateSTRtree_Search(benchmark::State& state)
{
    geos::index::strtree::TemplateSTRtree<int> tree;
    fillTemplateStrtree(tree);
    std::vector<geos::geom::Envelope> win;
    for (const Box& w : windows())
        win.emplace_back(w.minX, w.maxX, w.minY, w.maxY);
    long hits = 0;
    for (auto _ : state) {
        hits = 0;
        // This callback returns nothing, so the query visits every match.
        for (const auto& w : win)
            tree.query(w, [&hits](int) { ++hits; });
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
}

// Setting only the unit leaves the run names equal to the function names, which the report looks
// up.
BENCHMARK(BM_RTree_Insert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosSTRtree_Insert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosTemplateSTRtree_Insert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RTree_Search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosSTRtree_Search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosTemplateSTRtree_Search)->Unit(benchmark::kMillisecond);

} // namespace

bench::Hooks bench::hooks()
{
    Hooks hooks;
    hooks.report = [](RatioReporter& reporter) {
        std::printf("\n%d boxes, %d window searches. Ratio = ours / GEOS (target for searches: <= 1.50)\n",
                    kBoxes, kWindows);
        // Our time is divided by that of GEOS: 15 ms against 10 ms gives 1.50, the limit for
        // searches. Inserts have no target.
        reporter.printRatio("insert: RTree / STRtree", "BM_RTree_Insert", "BM_GeosSTRtree_Insert");
        reporter.printRatio("insert: RTree / TemplateSTRtree", "BM_RTree_Insert",
                            "BM_GeosTemplateSTRtree_Insert");
        reporter.printRatio("search: RTree / STRtree", "BM_RTree_Search", "BM_GeosSTRtree_Search");
        reporter.printRatio("search: RTree / TemplateSTRtree", "BM_RTree_Search",
                            "BM_GeosTemplateSTRtree_Search");
    };
    return hooks;
}
