// Full repaint of the map item (1920 x 1080, offscreen) over views holding 2,500, 12,500 and 50,000
// labelled features: nodes with a note and the segments between them with a note, styled the way the
// survey themes style them. Each view is painted once with its labels and once with the label field
// switched off; prints the time and the peak heap growth of one repaint, and the labelled repaint as a
// ratio to the unlabelled one. Target: every labelled repaint under 250 ms and 300 MB.

#include "BenchMain.h"
#include "Feature.h"
#include "GisMap.h"
#include "LayerBag.h"
#include "LayerVector.h"
#include "Source.h"
#include "SourceBag.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <geos/geom/CoordinateSequence.h>
#include <geos/geom/CoordinateSequenceFactory.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/geom/LineString.h>
#include <geos/geom/MultiLineString.h>
#include <geos/geom/Point.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include <sys/resource.h>

// Heap accounting: the benchmark's own malloc family forwards to the C library and keeps the bytes in
// use and their high-water mark, so one repaint's peak can be read. Not under the sanitizers, which
// bring their own allocator.
#if defined(__SANITIZE_ADDRESS__)
#define KPX_HEAP_ACCOUNTING 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KPX_HEAP_ACCOUNTING 0
#endif
#endif
#if !defined(KPX_HEAP_ACCOUNTING) && defined(__GLIBC__)
#define KPX_HEAP_ACCOUNTING 1
#endif
#if !defined(KPX_HEAP_ACCOUNTING)
#define KPX_HEAP_ACCOUNTING 0
#endif

namespace heap {
std::atomic<long long> inUse{0};
std::atomic<long long> peak{0};

void grew(long long bytes)
{
    const long long now = inUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long high = peak.load(std::memory_order_relaxed);
    while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
    }
}
void shrank(long long bytes)
{
    inUse.fetch_sub(bytes, std::memory_order_relaxed);
}
// Starts a new high-water mark at the current use; returns that use.
long long resetPeak()
{
    const long long now = inUse.load();
    peak.store(now);
    return now;
}
} // namespace heap

#if KPX_HEAP_ACCOUNTING
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size)
{
    void* p = __libc_malloc(size);
    if (p)
        heap::grew(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void* calloc(size_t n, size_t size)
{
    void* p = __libc_calloc(n, size);
    if (p)
        heap::grew(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void* realloc(void* old, size_t size)
{
    const long long before = old ? static_cast<long long>(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, size);
    if (p) {
        heap::shrank(before);
        heap::grew(static_cast<long long>(malloc_usable_size(p)));
    } else if (size == 0) {
        heap::shrank(before);
    }
    return p;
}
void* memalign(size_t alignment, size_t size)
{
    void* p = __libc_memalign(alignment, size);
    if (p)
        heap::grew(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void* aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* p = memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
void free(void* p)
{
    if (!p)
        return;
    heap::shrank(static_cast<long long>(malloc_usable_size(p)));
    __libc_free(p);
}
}
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kNotes = 1; // position of "notes" in the feature values

struct Measure
{
    double ms = 0;
    double peakMb = 0;
};
// By view size, labelled and unlabelled.
std::map<int, Measure> g_labelled;
std::map<int, Measure> g_unlabelled;

// Nodes scattered over the view and, from every other node, a two-vertex segment to a nearby point;
// every feature carries a theme value and a note. Half of the features are nodes, half segments.
void fillMap(kpx::GisMap& map, int features, bool labelled)
{
    geos::geom::GeometryFactory* factory = map.geometryFactory();
    kpx::Source* nodes =
        map.sourceBag().createSource(QStringLiteral("nodes"), kpx::Source::Loader(), geos::geom::GEOS_POINT);
    kpx::Source* routes = map.sourceBag().createSource(QStringLiteral("routes"), kpx::Source::Loader(),
                                                       geos::geom::GEOS_MULTILINESTRING);
    nodes->attributeDescriptor.create(QStringLiteral("theme,notes"));
    routes->attributeDescriptor.create(QStringLiteral("theme,notes"));

    std::mt19937 random(42);
    std::uniform_real_distribution<double> sx(2, kWidth - 2);
    std::uniform_real_distribution<double> sy(2, kHeight - 2);
    std::uniform_real_distribution<double> step(-60, 60);
    for (int i = 0; i < features / 2; ++i) {
        const QPointF p = map.screenToWorld(sx(random), sy(random));
        kpx::Feature* node =
            nodes->createFeature(i + 1, factory->createPoint(geos::geom::Coordinate(p.x(), p.y())));
        node->values = {i % 14, QStringLiteral("nota %1").arg(i + 1)};
        nodes->addFeature(node);

        const double x = sx(random), y = sy(random);
        const QPointF a = map.screenToWorld(x, y);
        const QPointF b = map.screenToWorld(x + step(random), y + step(random));
        std::vector<geos::geom::Coordinate> coords{{a.x(), a.y()}, {b.x(), b.y()}};
        std::vector<std::unique_ptr<geos::geom::LineString>> parts;
        parts.push_back(
            factory->createLineString(factory->getCoordinateSequenceFactory()->create(std::move(coords), 2)));
        kpx::Feature* route =
            routes->createFeature(i + 1, factory->createMultiLineString(std::move(parts)).release());
        route->values = {i % 15, QStringLiteral("tratta %1").arg(i + 1)};
        routes->addFeature(route);
    }

    kpx::LayerVector* routeLayer =
        map.layerBag().createLayerVector(QStringLiteral("routes"), routes, QStringLiteral("vectormap"));
    routeLayer->style.pen = QPen(Qt::blue, 2);
    routeLayer->style.labelField = labelled ? kNotes : -1;
    kpx::LayerVector* nodeLayer =
        map.layerBag().createLayerVector(QStringLiteral("nodes"), nodes, QStringLiteral("vectormap"));
    nodeLayer->style.pen = QPen(Qt::blue, 1);
    nodeLayer->style.brush = QBrush(Qt::yellow);
    nodeLayer->style.pointSize = 6;
    nodeLayer->style.labelField = labelled ? kNotes : -1;
    nodeLayer->style.labelAlignment = Qt::AlignTop | Qt::AlignHCenter;
    map.layerBag().refresh();
}

// One repaint after another, each drawing every cached pixmap again; reports the peak heap growth of
// one repaint. A label limit of 0 keeps the map's own.
void repaint(benchmark::State& state, int features, bool labelled, int labelLimit, Measure& m)
{
    kpx::GisMap map;
    map.setSize(QSizeF(kWidth, kHeight));
    if (labelLimit > 0)
        map.setLabelLimit(labelLimit);
    fillMap(map, features, labelled);
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    long long peak = 0;
    for (auto _ : state) {
        const long long before = heap::resetPeak();
        map.layersChanged(); // every cached pixmap is drawn again
        QPainter painter(&target);
        map.paint(&painter);
        painter.end();
        peak = std::max(peak, heap::peak.load() - before);
    }
    m.peakMb = double(peak) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = m.peakMb;
}

void BM_Repaint(benchmark::State& state)
{
    const int features = static_cast<int>(state.range(0));
    const bool labelled = state.range(1) != 0;
    repaint(state, features, labelled, 0, (labelled ? g_labelled : g_unlabelled)[features]);
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int features : {2500, 12500, 50000})
        for (int labelled : {1, 0})
            b->Args({features, labelled});
}
BENCHMARK(BM_Repaint)->Apply(sizes)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// The same views with every label placed, whatever their number: the curve the map's label limit is
// chosen from.
std::map<int, Measure> g_unbounded;
void BM_RepaintAllLabels(benchmark::State& state)
{
    const int features = static_cast<int>(state.range(0));
    repaint(state, features, true, 1 << 30, g_unbounded[features]);
}
BENCHMARK(BM_RepaintAllLabels)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(3000)
    ->Arg(4000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();

} // namespace

bench::Hooks bench::hooks()
{
    // The label engine writes a line per placement to the standard output: keep it out of the report.
    static std::streambuf* console = nullptr;
    static std::unique_ptr<std::ostream> report;
    static std::stringstream engineLines;
    Hooks hooks;
    hooks.app = App::Gui;
    hooks.prepare = [](RatioReporter& reporter) {
        console = std::cout.rdbuf();
        report = std::make_unique<std::ostream>(console);
        reporter.SetOutputStream(report.get());
        std::cout.rdbuf(engineLines.rdbuf());
        return true;
    };
    hooks.report = [](RatioReporter& reporter) {
        std::cout.rdbuf(console);
        std::printf("\nRepaint of a %d x %d view, half nodes and half segments, every one with a note.\n",
                    kWidth, kHeight);
        std::printf("Target: every labelled repaint under 250 ms and 300 MB.\n");
        if (!KPX_HEAP_ACCOUNTING)
            std::printf("(heap figures need a build without the sanitizers)\n");
        for (int features : {2500, 12500, 50000}) {
            const std::string labelled =
                "BM_Repaint/" + std::to_string(features) + "/1/min_time:1.000/real_time";
            const std::string bare = "BM_Repaint/" + std::to_string(features) + "/0/min_time:1.000/real_time";
            const auto l = reporter.times.find(labelled);
            if (l == reporter.times.end())
                continue;
            const std::string what = std::to_string(features) + " labelled features: labelled / unlabelled";
            reporter.printRatio(what.c_str(), labelled, bare, 52);
            std::printf("%52s %10.1f MB / %10.1f MB peak heap; %.2f x the 250 ms and %.2f x the 300 MB "
                        "target\n",
                        "", g_labelled[features].peakMb, g_unlabelled[features].peakMb, l->second / 250.0,
                        g_labelled[features].peakMb / 300.0);
        }
        std::printf("\nEvery label placed (the curve the label limit of %d comes from):\n",
                    kpx::GisMap::kDefaultLabelLimit);
        for (const auto& entry : g_unbounded) {
            const auto t = reporter.times.find("BM_RepaintAllLabels/" + std::to_string(entry.first) +
                                               "/min_time:1.000/real_time");
            if (t != reporter.times.end())
                std::printf("%8d labelled features %10.1f ms %10.1f MB peak heap\n", entry.first, t->second,
                            entry.second.peakMb);
        }
        rusage usage{};
        if (getrusage(RUSAGE_SELF, &usage) == 0)
            std::printf("\nPeak resident size of the whole run: %.1f MB\n", usage.ru_maxrss / 1024.0);
    };
    return hooks;
}
