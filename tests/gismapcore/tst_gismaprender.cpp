// Rendering of the map item: features of vector layers painted into an offscreen image and checked
// pixel by pixel (points, polygons with holes, arrows), the centre cross, the base-map lens, the scale
// bar in a real window, busy sources and the repaint of cached layers.

#include "Feature.h"
#include "GisMap.h"
#include "LayerBag.h"
#include "LayerVector.h"
#include "Source.h"
#include "SourceBag.h"
#include "TestLimit.h"
#include "TestUtils.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <geos/geom/Coordinate.h>
#include <geos/geom/CoordinateSequence.h>
#include <geos/geom/CoordinateSequenceFactory.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/geom/LineString.h>
#include <geos/geom/LinearRing.h>
#include <geos/geom/Point.h>
#include <geos/geom/Polygon.h>

using kpx::GisMap;

namespace {

// The colour of the map where nothing is drawn, used by the tests as proof that a pixel was left
// empty.
const QColor kIvory(QStringLiteral("ivory"));

// Paints the item without a window or scene graph by calling paint() directly. The image starts
// white, not ivory, so a map that failed to fill its background is noticed: ivory is
// (255,255,240), white differs from it by 15 in blue, and the checks with a tolerance of 5 reject
// that.
QImage renderMap(GisMap& map)
{
    QImage image(int(map.width()), int(map.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    map.paint(&painter);
    painter.end();
    return image;
}

// Compares channel by channel and ignores alpha. Blue (0,0,255) and ivory are just 15 apart in the
// blue channel, but 255 in red, so they never pass as equal. Checks close to antialiased edges or
// thin shapes pass 90 instead of the default.
bool near(const QColor& a, const QColor& b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QImage& image, const QPoint& p)
{
    return QStringLiteral("pixel (%1,%2) is %3").arg(p.x()).arg(p.y()).arg(image.pixelColor(p).name());
}

// A map of 200 x 200 pixels; features are placed by screen position.
class Fixture
{
public:
    // The size has to be set before anything else, as the conversion from screen to world
    // positions depends on it. The factory belongs to the map and is merely borrowed here.
    Fixture() : map(new GisMap())
    {
        map->setSize(QSizeF(200, 200));
        factory = map->geometryFactory();
    }
    ~Fixture() { delete map; }

    // Converts with the view as it is at the moment of the call. Centre, zoom and rotation must
    // therefore be set before features are added; a later change would move them away from the
    // pixels the tests probe.
    geos::geom::Coordinate at(double sx, double sy) const
    {
        const QPointF p = map->screenToWorld(sx, sy);
        return geos::geom::Coordinate(p.x(), p.y());
    }

    // The source gets an empty loader, so its features are just those added by hand. The layer
    // stays in the map's layer bag and the test must not delete it.
    kpx::LayerVector* layer(const QString& name, int geomType,
                            const QString& group = QStringLiteral("vectormap"))
    {
        kpx::Source* source = map->sourceBag().createSource(name, kpx::Source::Loader(), geomType);
        kpx::LayerVector* layer = map->layerBag().createLayerVector(name, source, group);
        map->layerBag().refresh();
        return layer;
    }

    void addPoint(kpx::Layer* layer, int id, double sx, double sy)
    {
        add(layer, id, factory->createPoint(at(sx, sy)));
    }

    void addLine(kpx::Layer* layer, int id, const QVector<QPointF>& screen)
    {
        std::vector<geos::geom::Coordinate> coords;
        for (const QPointF& p : screen)
            coords.push_back(at(p.x(), p.y()));
        // The factory returns a unique_ptr, but add() takes a raw pointer, so ownership is
        // released here. The same happens for polygons, while createPoint() already returns a raw
        // pointer.
        add(layer, id,
            factory->createLineString(factory->getCoordinateSequenceFactory()->create(std::move(coords), 2))
                .release());
    }

    // The first corner is repeated at the end because GEOS accepts only closed rings. QRectF(20,
    // 20, 100, 100) becomes (20,20), (120,20), (120,120), (20,120), (20,20). Both ends come from
    // the same call with the same input, so they match to the last bit.
    std::unique_ptr<geos::geom::LinearRing> ring(const QRectF& r) const
    {
        std::vector<geos::geom::Coordinate> coords{at(r.left(), r.top()), at(r.right(), r.top()),
                                                   at(r.right(), r.bottom()), at(r.left(), r.bottom()),
                                                   at(r.left(), r.top())};
        return factory->createLinearRing(
            factory->getCoordinateSequenceFactory()->create(std::move(coords), 2));
    }

    void addPolygon(kpx::Layer* layer, int id, const QRectF& outer, const QVector<QRectF>& holes = {})
    {
        std::vector<std::unique_ptr<geos::geom::LinearRing>> inner;
        for (const QRectF& h : holes)
            inner.push_back(ring(h));
        add(layer, id, factory->createPolygon(ring(outer), std::move(inner)).release());
    }

    // Takes over the geometry: it goes straight into the new feature, and nothing here deletes it
    // afterwards.
    void add(kpx::Layer* layer, int id, geos::geom::Geometry* geometry)
    {
        kpx::Source* source = layer->source();
        source->addFeature(source->createFeature(id, geometry));
    }

    GisMap* map;
    geos::geom::GeometryFactory* factory = nullptr;
};

// Counts the paints the scene graph asks of the item.
class CountingMap : public GisMap
{
public:
    using GisMap::GisMap;
    // The count is raised before the base class paints, so it covers every paint request,
    // including one that leaves a busy layer out.
    void paint(QPainter* painter) override
    {
        ++paints;
        GisMap::paint(painter);
    }
    int paints = 0;
};

} // namespace

// The tests paint a Fixture's map straight into an image, except for the last three, which need a
// real window because they check when the scene graph repaints or what it shows.
class TstGisMapRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testutils::useTestLocations(); }

    void pointStyles_data()
    {
        // The probe is an offset from the pixel that holds the point. With size 6, the offset
        // (5,5) is about 7.1 pixels away, outside a circle of radius 6 but inside a square
        // reaching 6 pixels to each side. At (8,0) the square has ended too.
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<int>("shapeType");
        QTest::addColumn<QPoint>("probe");
        QTest::addColumn<bool>("painted");
        QTest::newRow("circle centre") << 6 << 0 << QPoint(0, 0) << true;
        QTest::newRow("circle leaves its corner empty") << 6 << 0 << QPoint(5, 5) << false;
        QTest::newRow("square fills its corner") << 6 << 1 << QPoint(5, 5) << true;
        QTest::newRow("square ends at its half side") << 6 << 1 << QPoint(8, 0) << false;
        // Qt puts a single point centred on a pixel corner into the pixel below right of it.
        QTest::newRow("size 1 is one pixel") << 1 << 0 << QPoint(1, 1) << true;
        QTest::newRow("size 1 draws nothing around it") << 1 << 0 << QPoint(3, 1) << false;
    }

    void pointStyles()
    {
        QFETCH(int, pointSize);
        QFETCH(int, shapeType);
        QFETCH(QPoint, probe);
        QFETCH(bool, painted);
        Fixture f;
        kpx::LayerVector* layer = f.layer(QStringLiteral("nodes"), geos::geom::GEOS_POINT);
        layer->style.pointSize = pointSize;
        layer->style.shapeType = shapeType;
        layer->style.brush = QBrush(Qt::red);
        layer->style.pen = QPen(Qt::red, 1);
        // Half a pixel is added to hit the middle of pixel (50,50). A whole number would lie on
        // the corner between four pixels and blur the shape over all of them.
        f.addPoint(layer, 1, 50.5, 50.5);
        const QImage image = renderMap(*f.map);
        const QPoint p = QPoint(50, 50) + probe;
        // Comparing the match with the expected flag lets one check serve both kinds of row: red
        // where the shape must be, anything but red where it must not.
        QVERIFY2(near(image.pixelColor(p), Qt::red, 90) == painted, qPrintable(describe(image, p)));
    }

    void polygonHoleStaysEmpty()
    {
        Fixture f;
        kpx::LayerVector* layer = f.layer(QStringLiteral("parcels"), geos::geom::GEOS_POLYGON);
        layer->style.brush = QBrush(Qt::blue);
        layer->style.pen = QPen(Qt::blue, 1);
        // The outer ring spans 20 to 120 and the hole 40 to 80 in both directions. The probes
        // follow from that: (30,30) lies in the solid band, (60,60) inside the hole and (150,150)
        // outside the polygon.
        f.addPolygon(layer, 1, QRectF(20, 20, 100, 100), {QRectF(40, 40, 40, 40)});
        const QImage image = renderMap(*f.map);
        QVERIFY2(near(image.pixelColor(30, 30), Qt::blue), qPrintable(describe(image, {30, 30})));
        QVERIFY2(near(image.pixelColor(60, 60), kIvory, 5), qPrintable(describe(image, {60, 60})));
        QVERIFY2(near(image.pixelColor(150, 150), kIvory, 5), qPrintable(describe(image, {150, 150})));
    }

    // Lines and rings are built in buffers kept from one feature to the next: a short line after a
    // longer one, and a polygon after another, draw only their own points.
    void featuresKeepTheirOwnShapes()
    {
        Fixture f;
        kpx::VectorStyle red;
        red.pen = QPen(Qt::red, 2);
        red.brush = QBrush(Qt::red);
        kpx::VectorStyle blue;
        blue.pen = QPen(Qt::blue, 2);
        blue.brush = QBrush(Qt::blue);
        // Returns pointers to the two local styles, which must therefore live until renderMap()
        // has run. Feature 1 of both layers is red and feature 2 blue, so a probe's colour tells
        // which feature painted it.
        const auto byId = [&red, &blue](kpx::LayerVector*, const kpx::Feature* feature) {
            return feature->id == 1 ? &red : &blue;
        };
        kpx::LayerVector* lines = f.layer(QStringLiteral("routes"), geos::geom::GEOS_LINESTRING);
        lines->styleFunction = byId;
        f.addLine(lines, 1, {{20, 20}, {90, 20}, {90, 60}});
        f.addLine(lines, 2, {{20, 150}, {60, 150}});
        kpx::LayerVector* parcels = f.layer(QStringLiteral("parcels"), geos::geom::GEOS_POLYGON);
        parcels->styleFunction = byId;
        f.addPolygon(parcels, 1, QRectF(120, 20, 60, 40));
        f.addPolygon(parcels, 2, QRectF(120, 120, 60, 40));

        const QImage image = renderMap(*f.map);
        // The ivory probes sit where leftovers would show. Had the third point of the first line,
        // (90,60), stayed in the buffer, the second line would run on from (60,150) to it and
        // cross (75,105), the middle of that stretch. (150,90) lies in the gap between the two
        // parcels, which end at 60 and start at 120.
        const struct
        {
            QPoint at;
            QColor colour;
        } probes[] = {{{40, 20}, Qt::red}, {{90, 40}, Qt::red},  {{40, 150}, Qt::blue},
                      {{75, 105}, kIvory}, {{150, 40}, Qt::red}, {{150, 140}, Qt::blue},
                      {{150, 90}, kIvory}};
        for (const auto& probe : probes)
            QVERIFY2(near(image.pixelColor(probe.at), probe.colour), qPrintable(describe(image, probe.at)));
    }

    void lineArrows_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<bool>("atMiddle");
        QTest::addColumn<bool>("atEnd");
        // The flags are bits that add up: 2 is the middle and 4 the end, and 7 adds 1 for the
        // start.
        QTest::newRow("end only") << 4 << false << false << true;
        QTest::newRow("start, middle and end") << 7 << true << true << true;
        QTest::newRow("middle") << 2 << false << true << false;
    }

    void lineArrows()
    {
        QFETCH(int, flags);
        QFETCH(bool, atStart);
        QFETCH(bool, atMiddle);
        QFETCH(bool, atEnd);
        Fixture f;
        kpx::LayerVector* layer = f.layer(QStringLiteral("routes"), geos::geom::GEOS_LINESTRING);
        layer->style.pen = QPen(Qt::black, 1);
        layer->style.penArrow = QPen(Qt::green, 1);
        layer->style.brushArrow = QBrush(Qt::green);
        layer->style.arrowFlags = flags;
        layer->style.arrowHeadLen = 15;
        // The line runs from 20.5 to 180.5, which puts its middle at 100.5. The three tips are
        // thus expected at x 20, 100 and 180.
        f.addLine(layer, 1, {QPointF(20.5, 150.5), QPointF(180.5, 150.5)});
        const QImage image = renderMap(*f.map);
        // A head pointing east has its body behind (west of) its tip, 3 pixels off the line.
        auto head = [&](int tipX) { return near(image.pixelColor(tipX - 9, 153), Qt::green, 90); };
        QCOMPARE(head(20), atStart);
        QCOMPARE(head(100), atMiddle);
        QCOMPARE(head(180), atEnd);
    }

    void vertexMarkersSkipTheArrowEnd()
    {
        Fixture f;
        kpx::LayerVector* layer = f.layer(QStringLiteral("routes"), geos::geom::GEOS_LINESTRING);
        layer->style.pen = QPen(Qt::black, 1);
        layer->style.penVertexes = QPen(Qt::magenta, 1);
        layer->style.brushVertexes = QBrush(Qt::magenta);
        layer->style.pointSizeVertexes = 4;
        layer->style.penArrow = QPen(Qt::green, 1);
        // With flag 1 the first vertex still gets its marker while the last one goes without.
        layer->style.arrowFlags = 1;
        f.addLine(layer, 1, {QPointF(30.5, 150.5), QPointF(170.5, 150.5)});
        const QImage image = renderMap(*f.map);
        // The row 147 is 3 pixels above the line: still within a marker of size 4, but clear of
        // the one-pixel line itself, which would otherwise hide the marker's colour.
        QVERIFY2(near(image.pixelColor(30, 147), Qt::magenta, 90), qPrintable(describe(image, {30, 147})));
        QVERIFY2(!near(image.pixelColor(170, 147), Qt::magenta, 90), qPrintable(describe(image, {170, 147})));
    }

    void pointArrowFollowsRotatedMap()
    {
        // A north arrow on a map turned by 90 degrees points to the right on screen, head included.
        Fixture f;
        // Rotated before the point is added, because the fixture converts screen positions with
        // the current view. Turned afterwards, the map would carry the point away from (60,60).
        f.map->setRotation(90);
        kpx::LayerVector* layer = f.layer(QStringLiteral("gps"), geos::geom::GEOS_POINT);
        layer->style.pen = QPen(Qt::NoPen);
        layer->style.penArrow = QPen(Qt::green, 1);
        layer->style.brushArrow = QBrush(Qt::green);
        layer->style.pointArrowLength = 60;
        // The length counts in screen pixels, so the tip can be foretold whatever the zoom: 60 to
        // the right of x 60.5 gives about 120.
        layer->style.pointArrowLengthIsInPx = true;
        f.addPoint(layer, 1, 60.5, 60.5);
        const QImage image = renderMap(*f.map);
        // Tip at (120, 60): the head's body lies west of it, nothing north or south of the tip.
        QVERIFY2(near(image.pixelColor(111, 63), Qt::green, 90), qPrintable(describe(image, {111, 63})));
        // These two probes are 12 pixels above and below the tip's height. The body of a head
        // still pointing north, not turned with the map, would cover the lower one, and a head
        // pointing south the upper one.
        QVERIFY2(!near(image.pixelColor(117, 48), Qt::green, 90), qPrintable(describe(image, {117, 48})));
        QVERIFY2(!near(image.pixelColor(117, 72), Qt::green, 90), qPrintable(describe(image, {117, 72})));
    }

    void centreCross()
    {
        Fixture f;
        const QImage image = renderMap(*f.map);
        // The cross is centred at (100,100). This pixel is on the horizontal arm, 5 pixels from
        // the centre, and (100,93) is on the vertical arm. (115,100) lies beyond the arm's end and
        // (95,95) between the arms, where nothing may be drawn.
        const QColor cross = image.pixelColor(95, 100);
        // Ivory has more red than blue, 255 against 240, so finding more blue than red cannot be
        // the background.
        QVERIFY2(!near(cross, kIvory, 10) && cross.blue() > cross.red(),
                 qPrintable(describe(image, {95, 100})));
        QVERIFY2(!near(image.pixelColor(100, 93), kIvory, 10), qPrintable(describe(image, {100, 93})));
        QVERIFY2(near(image.pixelColor(115, 100), kIvory, 2), qPrintable(describe(image, {115, 100})));
        QVERIFY2(near(image.pixelColor(95, 95), kIvory, 2), qPrintable(describe(image, {95, 95})));
    }

    void lensMasksVectorsAndOverlays()
    {
        Fixture f;
        kpx::LayerVector* cached = f.layer(QStringLiteral("parcels"), geos::geom::GEOS_POLYGON);
        cached->style.brush = QBrush(Qt::blue);
        cached->style.pen = QPen(Qt::blue);
        // Larger than the map on each side, so the whole view is blue and any ivory pixel must
        // come from the lens.
        f.addPolygon(cached, 1, QRectF(-10, -10, 220, 220));
        kpx::LayerVector* overlay =
            f.layer(QStringLiteral("gps"), geos::geom::GEOS_POINT, QStringLiteral("overlay"));
        overlay->setOverlay(true);
        overlay->style.brush = QBrush(Qt::red);
        overlay->style.pen = QPen(Qt::red);
        overlay->style.pointSize = 4;
        f.addPoint(overlay, 1, 10.5, 10.5);   // outside the lens
        f.addPoint(overlay, 2, 140.5, 100.5); // inside it
        f.map->layerBag().refresh();

        QImage image = renderMap(*f.map);
        // Without the mask the vectors cover the view and the overlay is drawn even in the corner.
        // These two results are what the masked picture below has to reverse.
        QVERIFY(near(image.pixelColor(130, 130), Qt::blue));
        QVERIFY(near(image.pixelColor(10, 10), Qt::red, 90));

        // No other call is made before the next paint, so setting the mask has to take effect by
        // itself.
        f.map->setBasemapMask(true);
        image = renderMap(*f.map);
        // Inside the 200-pixel circle the bare base map shows, outside it the vectors.
        QVERIFY2(near(image.pixelColor(130, 130), kIvory, 5), qPrintable(describe(image, {130, 130})));
        QVERIFY2(near(image.pixelColor(5, 195), Qt::blue), qPrintable(describe(image, {5, 195})));
        // Live overlays appear only inside the lens.
        QVERIFY2(near(image.pixelColor(10, 10), Qt::blue), qPrintable(describe(image, {10, 10})));
        // The second overlay point is 40 pixels from the centre. Its red shows that the lens hides
        // the cached vectors but not the live overlays.
        QVERIFY2(near(image.pixelColor(140, 100), Qt::red, 90), qPrintable(describe(image, {140, 100})));
    }

    void busySourceIsPaintedOnceFree()
    {
        Fixture f;
        kpx::LayerVector* layer = f.layer(QStringLiteral("nodes"), geos::geom::GEOS_POINT);
        layer->style.brush = QBrush(Qt::red);
        layer->style.pen = QPen(Qt::red);
        layer->style.pointSize = 5;
        f.addPoint(layer, 1, 50.5, 50.5);
        kpx::Source* source = layer->source();

        QImage image = renderMap(*f.map);
        QVERIFY(near(image.pixelColor(50, 50), Qt::red, 90));

        // A worker holds the source while the cached layers are redrawn: its layer is left out.
        QVERIFY(f.map->sourceBag().tryLockSource(source));
        // Needed to have the cached pixmaps drawn again. Without it the next paint would reuse the
        // pixmap that already shows the point, and the held source would never be noticed.
        f.map->layersChanged();
        image = renderMap(*f.map);
        QVERIFY(near(image.pixelColor(50, 50), kIvory, 5));
        f.map->sourceBag().unlockSource(source);

        // The source did not change meanwhile (a failed load), yet the next paint draws the layer again.
        image = renderMap(*f.map);
        QVERIFY2(near(image.pixelColor(50, 50), Qt::red, 90), qPrintable(describe(image, {50, 50})));
        // drawnRevision() is the source revision the layer was last drawn at. Equal values mean
        // the picture is up to date; after a paint that had to skip the layer they differ, even
        // though the source itself has not changed.
        QCOMPARE(layer->drawnRevision(), source->revision());
    }

    void overlayChangeKeepsTheCachedPixmaps()
    {
        Fixture f;
        kpx::LayerVector* cached = f.layer(QStringLiteral("nodes"), geos::geom::GEOS_POINT);
        cached->style.brush = QBrush(Qt::red);
        cached->style.pen = QPen(Qt::red);
        cached->style.pointSize = 5;
        f.addPoint(cached, 1, 50.5, 50.5);
        kpx::LayerVector* overlay =
            f.layer(QStringLiteral("gps"), geos::geom::GEOS_POINT, QStringLiteral("overlay"));
        overlay->setOverlay(true);
        overlay->style.brush = QBrush(Qt::blue);
        overlay->style.pen = QPen(Qt::blue);
        overlay->style.pointSize = 5;
        // This first paint fills the cached pixmaps. It must come before the lock, or the vector
        // layer would be missing from the start.
        QImage image = renderMap(*f.map);
        QVERIFY(near(image.pixelColor(50, 50), Qt::red, 90));

        // Were the vector pixmap redrawn now, the held source would be missing from it.
        QVERIFY(f.map->sourceBag().tryLockSource(cached->source()));
        f.addPoint(overlay, 1, 150.5, 150.5);
        image = renderMap(*f.map);
        // Unlocked before the checks, because a failing QVERIFY2 returns from the function at once
        // and the map would then be destroyed with its source still held.
        f.map->sourceBag().unlockSource(cached->source());
        QVERIFY2(near(image.pixelColor(50, 50), Qt::red, 90), qPrintable(describe(image, {50, 50})));
        QVERIFY2(near(image.pixelColor(150, 150), Qt::blue, 90), qPrintable(describe(image, {150, 150})));
    }

    void hiddenAndOutOfZoomLayers()
    {
        Fixture f;
        kpx::LayerVector* layer = f.layer(QStringLiteral("nodes"), geos::geom::GEOS_POINT);
        layer->style.brush = QBrush(Qt::red);
        layer->style.pen = QPen(Qt::red);
        layer->style.pointSize = 5;
        f.addPoint(layer, 1, 50.5, 50.5);
        // One level above the current zoom is enough to put the layer out of range. It is derived
        // from the view, so the test does not depend on the level at which the map opens.
        layer->setMinZoom(f.map->view().zoom() + 1);
        f.map->layerBag().refresh();
        QImage image = renderMap(*f.map);
        QVERIFY(near(image.pixelColor(50, 50), kIvory, 5));
        // 0 stands for a layer that has not been drawn at all: being out of zoom, it was passed
        // over rather than painted invisibly.
        QCOMPARE(layer->drawnRevision(), 0);

        layer->setMinZoom(0);
        // The refresh follows each change of the zoom limit, so that the next paint works with the
        // new range.
        f.map->layerBag().refresh();
        image = renderMap(*f.map);
        QVERIFY(near(image.pixelColor(50, 50), Qt::red, 90));
    }

    void styleChoice()
    {
        Fixture f;
        kpx::LayerVector* layer = f.layer(QStringLiteral("nodes"), geos::geom::GEOS_POINT);
        layer->style.brush = QBrush(Qt::red);
        layer->style.pen = QPen(Qt::red);
        layer->style.pointSize = 5;
        // Copied before its colours change, so the selected style keeps the same point size and
        // the tests compare nothing but colour.
        layer->selectedStyle = layer->style;
        layer->selectedStyle.brush = QBrush(Qt::yellow);
        layer->selectedStyle.pen = QPen(Qt::yellow);
        kpx::VectorStyle green = layer->style;
        green.brush = QBrush(Qt::green);
        green.pen = QPen(Qt::green);
        f.addPoint(layer, 1, 40.5, 40.5);
        f.addPoint(layer, 2, 80.5, 40.5);
        f.addPoint(layer, 3, 120.5, 40.5);
        layer->styleFunction = [&green](kpx::LayerVector*,
                                        const kpx::Feature* feature) -> const kpx::VectorStyle* {
            // Null here means "no special style": the feature falls back to the ordinary choice
            // and is still drawn.
            return feature->id == 2 ? &green : nullptr;
        };
        layer->filterFunction = [](kpx::LayerVector* l,
                                   const kpx::Feature* feature) -> const kpx::VectorStyle* {
            // Null from the filter has a different effect: the feature is left out altogether. The
            // style returned for the others does not overrule styleFunction, since feature 2 still
            // comes out green.
            return feature->id == 3 ? nullptr : &l->style;
        };
        // The source must be pickable and chosen as the pick source before the click, which then
        // selects from it. The click at (40,40) is half a pixel from feature 1 and 40 pixels from
        // the next one.
        layer->source()->setPickable(true);
        f.map->sourceBag().setPickSource(QStringLiteral("nodes"));
        f.map->setClickMode(GisMap::ClickSelect);
        f.map->handleClick(40, 40);
        const QImage image = renderMap(*f.map);
        // Three features, three outcomes: the selected style wins for feature 1, the style
        // function decides for feature 2, and feature 3 is filtered out, leaving the bare map.
        QVERIFY2(near(image.pixelColor(40, 40), Qt::yellow, 90), qPrintable(describe(image, {40, 40})));
        QVERIFY2(near(image.pixelColor(80, 40), Qt::green, 90), qPrintable(describe(image, {80, 40})));
        QVERIFY2(near(image.pixelColor(120, 40), kIvory, 5), qPrintable(describe(image, {120, 40})));
    }

    void throttledRepaintDefersTheLastRequest()
    {
        QQuickWindow window;
        window.resize(100, 100);
        auto* map = new CountingMap(window.contentItem());
        map->setSize(QSizeF(100, 100));
        // Connected before the window is shown, so that the very first frame is counted.
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, testutils::untilTestLimit));
        QTRY_VERIFY_WITH_TIMEOUT(map->paints > 0, testutils::untilTestLimit);
        // The frame of the first paint is out: no paint of the start is pending any more.
        QTRY_VERIFY_WITH_TIMEOUT(!swapped.isEmpty(), testutils::untilTestLimit);
        // Read only after the start has settled. A paint still pending from it would be counted
        // among the two expected below.
        const int before = map->paints;
        // Two tile arrivals in a row: the first paints, the second is not dropped but deferred.
        map->updateThrottled();
        map->updateThrottled();
        // The deferred paint needs the event loop, which this macro keeps running. A dropped
        // second request would leave the count at before + 1 until the time limit.
        QTRY_COMPARE_WITH_TIMEOUT(map->paints, before + 2, testutils::untilTestLimit);
        delete map;
    }

    void skippedBusySourceAsksForAnotherPaint()
    {
        QQuickWindow window;
        window.resize(100, 100);
        auto* map = new CountingMap(window.contentItem());
        map->setSize(QSizeF(100, 100));
        kpx::Source* source = map->sourceBag().createSource(QStringLiteral("nodes"), kpx::Source::Loader(),
                                                            geos::geom::GEOS_POINT);
        kpx::LayerVector* layer =
            map->layerBag().createLayerVector(QStringLiteral("nodes"), source, QStringLiteral("vectormap"));
        // The point is placed at the map's centre so that it lies in view and the layer has
        // something to draw.
        source->addFeature(
            source->createFeature(1, map->geometryFactory()->createPoint(geos::geom::Coordinate(
                                         map->getCenter().x(), map->getCenter().y()))));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, testutils::untilTestLimit));
        // Waits for the layer to be up to date before the source is taken. Otherwise the stale
        // revision checked below could simply mean that the layer had not been drawn yet.
        QTRY_COMPARE_WITH_TIMEOUT(layer->drawnRevision(), source->revision(), testutils::untilTestLimit);

        // A paint finds the source held by a worker and leaves its layer out.
        QVERIFY(map->sourceBag().tryLockSource(source));
        // Read before layersChanged(), so the wait that follows ends on a paint made while the
        // source is held.
        const int before = map->paints;
        map->layersChanged();
        QTRY_VERIFY_WITH_TIMEOUT(map->paints > before, testutils::untilTestLimit);
        // The paint took place, but the layer still counts as not drawn, which is what tells the
        // map that another paint is due.
        QVERIFY(layer->drawnRevision() != source->revision());
        // Nothing else asks for a paint (a failed load reports nothing), yet the layer is drawn once free.
        map->sourceBag().unlockSource(source);
        // The test asks for nothing after the unlock, so this can come true only if the map itself
        // keeps requesting paints while a layer was skipped.
        QTRY_COMPARE_WITH_TIMEOUT(layer->drawnRevision(), source->revision(), testutils::untilTestLimit);
        delete map;
    }

    void windowShowsMapAndScaleBar()
    {
        QQuickWindow window;
        window.resize(400, 300);
        auto* map = new GisMap(window.contentItem());
        map->setSize(QSizeF(400, 300));
        kpx::Source* source = map->sourceBag().createSource(QStringLiteral("nodes"), kpx::Source::Loader(),
                                                            geos::geom::GEOS_POINT);
        kpx::LayerVector* layer =
            map->layerBag().createLayerVector(QStringLiteral("nodes"), source, QStringLiteral("vectormap"));
        layer->style.brush = QBrush(Qt::red);
        layer->style.pen = QPen(Qt::red);
        layer->style.pointSize = 6;
        // Converted after the size is set, as the result depends on it. The position (300,60)
        // keeps the point away from the centre cross at (200,150) and from the scale bar near the
        // bottom.
        const QPointF p = map->screenToWorld(300, 60);
        source->addFeature(source->createFeature(
            1, map->geometryFactory()->createPoint(geos::geom::Coordinate(p.x(), p.y()))));
        map->layerBag().refresh();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, testutils::untilTestLimit));
        // The item with its child items (the scale bar), rendered by the scene graph.
        QSharedPointer<QQuickItemGrabResult> grab = map->grabToImage();
        QVERIFY(grab);
        // The grab is delivered through the event loop, so connecting the spy after the request
        // still catches the signal.
        QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
        QVERIFY(ready.wait(testutils::untilTestLimit));
        const QImage image = grab->image().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(400, 300));
        QVERIFY(near(image.pixelColor(300, 60), Qt::red, 90));
        // The scale bar sits 70 pixels above the bottom edge: its bar box (no second text) starts 35
        // pixels into it and is filled with a translucent blue over the ivory base map.
        const QColor bar = image.pixelColor(20, 300 - 70 + 35 + 3);
        // Bare ivory has 15 less blue than red, so a surplus of more than 30 can only come from
        // the bar's blue fill.
        QVERIFY2(bar.blue() > bar.red() + 30, qPrintable(bar.name()));
        const QColor cross = image.pixelColor(200 + 5, 150);
        QVERIFY2(!near(cross, kIvory, 10) && cross.blue() > cross.red(), qPrintable(cross.name()));
        // The top right corner is free of feature, cross and scale bar, so it must show the plain
        // background.
        QVERIFY(near(image.pixelColor(390, 10), kIvory, 5));
        delete map;
    }
};

QTEST_MAIN(TstGisMapRender)
#include "tst_gismaprender.moc"
