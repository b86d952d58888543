// Full repaint of the map item (10,000 points and 10,000 lines at 1920 x 1080, offscreen) against a bare
// QPainter loop that draws the same features with the same pens and brushes. Prints both times and
// their ratio; the map should stay within 1.5 times the bare loop.

#include "BenchMain.h"
#include "GisMap.h"
#include "LayerBag.h"
#include "LayerVector.h"
#include "Source.h"
#include "SourceBag.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <benchmark/benchmark.h>

#include <geos/geom/CoordinateSequence.h>
#include <geos/geom/CoordinateSequenceFactory.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/geom/LineString.h>
#include <geos/geom/Point.h>

#include <cstdio>
#include <random>

namespace {

// Both benchmarks size the view and the image with these, and the scene places its features by
// them in pixels, so the two runs draw equally many pixels.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPoints = 10000;
constexpr int kLines = 10000;

// The features are kept in map coordinates, which both benchmarks start from. The bare loop needs
// worldToScreen to place them, while the map uses its own view.
struct Scene
{
    std::vector<QPointF> points;         // map coordinates
    std::vector<QVector<QPointF>> lines; // map coordinates
    QTransform worldToScreen;
    kpx::VectorStyle pointStyle;
    kpx::VectorStyle lineStyle;
};

// The map's size must be set before this call, because features are picked in pixels and turned
// into map coordinates through the current view. The fixed seed gives each benchmark the same
// scene. The view must stay as it is afterwards, since worldToScreen is a snapshot of it.
Scene makeScene(kpx::GisMap& map)
{
    Scene scene;
    std::mt19937 random(42);
    // The margin of 5 pixels keeps each point's circle, of radius 3 plus its pen, wholly inside
    // the image.
    std::uniform_real_distribution<double> sx(5, kWidth - 5);
    std::uniform_real_distribution<double> sy(5, kHeight - 5);
    std::uniform_real_distribution<double> step(-40, 40);
    for (int i = 0; i < kPoints; ++i)
        scene.points.push_back(map.screenToWorld(sx(random), sy(random)));
    for (int i = 0; i < kLines; ++i) {
        QVector<QPointF> line;
        double x = sx(random);
        double y = sy(random);
        // Four vertices make three segments, each moving up to 40 pixels along either axis. A line
        // may leave the image: one starting at x = 5 can reach x = -115.
        for (int k = 0; k < 4; ++k) {
            line << map.screenToWorld(x, y);
            x += step(random);
            y += step(random);
        }
        scene.lines.push_back(line);
    }
    // The same map-to-screen mapping as the view's, for the bare loop.
    const QPointF o = map.screenToWorld(0, 0);
    // Pixel steps right and down from the origin give the columns of an affine mapping. If o =
    // (100, 500), e = (102, 500) and s = (100, 498), the transform is (2, 0, 0, -2, 100, 500):
    // pixel (10, 10) becomes (120, 480), and the inverse takes it back.
    const QPointF e = map.screenToWorld(1, 0);
    const QPointF s = map.screenToWorld(0, 1);
    QTransform toWorld(e.x() - o.x(), e.y() - o.y(), s.x() - o.x(), s.y() - o.y(), o.x(), o.y());
    scene.worldToScreen = toWorld.inverted();

    scene.pointStyle.brush = QBrush(Qt::red);
    scene.pointStyle.pen = QPen(Qt::darkRed, 1);
    scene.pointStyle.pointSize = 3;
    scene.lineStyle.pen = QPen(Qt::blue, 2);
    return scene;
}

// Copies the scene into GEOS geometries held by two sources, then puts a layer on each. The line
// layer is created before the point layer, the order in which the bare loop draws them.
void fillMap(kpx::GisMap& map, const Scene& scene)
{
    geos::geom::GeometryFactory* factory = map.geometryFactory();
    kpx::Source* points =
        map.sourceBag().createSource(QStringLiteral("points"), kpx::Source::Loader(), geos::geom::GEOS_POINT);
    kpx::Source* lines = map.sourceBag().createSource(QStringLiteral("lines"), kpx::Source::Loader(),
                                                      geos::geom::GEOS_LINESTRING);
    for (const QPointF& p : scene.points)
        points->addFeature(
            points->createFeature(0, factory->createPoint(geos::geom::Coordinate(p.x(), p.y()))));
    for (const QVector<QPointF>& line : scene.lines) {
        std::vector<geos::geom::Coordinate> coords;
        for (const QPointF& p : line)
            coords.emplace_back(p.x(), p.y());
        auto sequence = factory->getCoordinateSequenceFactory()->create(std::move(coords), 2);
        // createFeature takes a plain pointer, so release() gives up the unique_ptr's ownership;
        // otherwise the geometry would be deleted at the end of this statement.
        lines->addFeature(lines->createFeature(0, factory->createLineString(std::move(sequence)).release()));
    }
    kpx::LayerVector* lineLayer =
        map.layerBag().createLayerVector(QStringLiteral("lines"), lines, QStringLiteral("vectormap"));
    lineLayer->style = scene.lineStyle;
    kpx::LayerVector* pointLayer =
        map.layerBag().createLayerVector(QStringLiteral("points"), points, QStringLiteral("vectormap"));
    pointLayer->style = scene.pointStyle;
    map.layerBag().refresh();
}

// Building the scene and filling the map stay outside the timed loop, so only invalidation and
// painting are measured.
void BM_MapRepaint(benchmark::State& state)
{
    kpx::GisMap map;
    map.setSize(QSizeF(kWidth, kHeight));
    const Scene scene = makeScene(map);
    fillMap(map, scene);
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        map.layersChanged(); // every cached pixmap is drawn again
        QPainter painter(&target);
        map.paint(&painter);
        painter.end();
    }
}

// This map has no layers: it only supplies the view from which makeScene derives the coordinates
// and the transform.
void BM_BareLoop(benchmark::State& state)
{
    kpx::GisMap map;
    map.setSize(QSizeF(kWidth, kHeight));
    const Scene scene = makeScene(map);
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The background is part of the timed work, and it wipes the features of the previous
        // iteration.
        target.fill(QColor(QStringLiteral("ivory")));
        QPainter painter(&target);
        // A new painter starts with default hints, so this has to be set in each iteration.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(scene.lineStyle.pen);
        painter.setBrush(Qt::NoBrush);
        QPolygonF polyline;
        for (const QVector<QPointF>& line : scene.lines) {
            polyline.clear();
            // Coordinates are converted inside the timed loop, so the reference also pays for
            // going from map to screen.
            for (const QPointF& p : line)
                polyline << scene.worldToScreen.map(p);
            painter.drawPolyline(polyline);
        }
        painter.setPen(scene.pointStyle.pen);
        painter.setBrush(scene.pointStyle.brush);
        // drawEllipse takes radii, so a pointSize of 3 gives a circle 6 pixels across before the
        // pen's width.
        const double r = scene.pointStyle.pointSize;
        for (const QPointF& p : scene.points)
            painter.drawEllipse(scene.worldToScreen.map(p), r, r);
        painter.end();
    }
}

// Real time also counts work done on other threads. A change to the minimum time or the clock here
// changes the run names, which the report in hooks() must then match.
BENCHMARK(BM_MapRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

bench::Hooks bench::hooks()
{
    Hooks hooks;
    // Qt needs a GUI application before pixmaps can be used.
    hooks.app = App::Gui;
    hooks.report = [](RatioReporter& reporter) {
        std::printf("\n%d points and %d lines at %d x %d. Target: map within 1.5 times the bare loop\n",
                    kPoints, kLines, kWidth, kHeight);
        // Run names carry the minimum time and the real-time flag of their registration.
        reporter.printRatio("repaint: map / bare QPainter loop", "BM_MapRepaint/min_time:2.000/real_time",
                            "BM_BareLoop/min_time:2.000/real_time", 36);
    };
    return hooks;
}
