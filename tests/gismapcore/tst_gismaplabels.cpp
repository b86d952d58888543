// The label adapter: geometries handed to the label engine through WKB, one label layer per map layer
// and geometry class, label texts from feature values, labels placed by the engine and drawn per pass
// (each label layer keeps its own texts and styles), fixed labels and anchored texts, the limit of
// labelled features a pass places, and an engine left empty after every pass.

#include "Feature.h"
#include "GisMap.h"
#include "KpxLabelGeom.h"
#include "LabelGeomConverter.h"
#include "LayerBag.h"
#include "LayerVector.h"
#include "Source.h"
#include "SourceBag.h"
#include "TestUtils.h"
#include "label_engine/src/LabelEngine.h"
// The engine's own layer class, by path: the map engine has a Layer.h of its own.
#include "label_engine/src/Layer.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <geos/geom/GeometryFactory.h>
#include <geos/geom/Point.h>
#include <geos/io/WKTReader.h>

using kpx::GisMap;

namespace {

// Paints the map straight into an image, with no window. The map needs its size before this call,
// because the image takes its width and height from it. The white ground lets countColour find ink
// of other colours.
QImage renderMap(GisMap& map)
{
    QImage image(int(map.width()), int(map.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    map.paint(&painter);
    return image;
}

// Number of pixels in the rectangle that are close to the colour.
int countColour(const QImage& image, const QRect& rect, const QColor& colour)
{
    int n = 0;
    // bottom() and right() of a QRect are its last row and column, not one past them, so the loops
    // include both ends.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may differ by less than 60, so softened text edges still count:
            // (200,40,40) passes as red, (190,40,40) does not. No pixel can count as both red and
            // blue, since its red channel would have to be above 195 and below 60.
            if (std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60 &&
                std::abs(c.blue() - colour.blue()) < 60)
                ++n;
        }
    }
    return n;
}

// Builds one source and one layer with a point per screen position, and gives point i the id i + 1
// and the text labels[i]. The list of labels must be at least as long as the list of positions.
// Positions are converted with the current view and size, so a test that looks at pixels sets the
// map size first.
kpx::LayerVector* pointLayer(GisMap& map, const QString& name, const QVector<QPointF>& screen,
                             const QVector<QVariant>& labels)
{
    kpx::Source* source = map.sourceBag().createSource(name, kpx::Source::Loader(), geos::geom::GEOS_POINT);
    // The first attribute made is field 0. The single entry in each feature's values and the
    // style's labelField of 0 both refer to it.
    source->attributeDescriptor.create(QStringLiteral("label"));
    kpx::LayerVector* layer = map.layerBag().createLayerVector(name, source, QStringLiteral("vectormap"));
    for (int i = 0; i < screen.size(); ++i) {
        const QPointF p = map.screenToWorld(screen.at(i).x(), screen.at(i).y());
        kpx::Feature* f = source->createFeature(
            i + 1, map.geometryFactory()->createPoint(geos::geom::Coordinate(p.x(), p.y())));
        // A null variant here makes a feature that is drawn but has no label text.
        f->values = {labels.at(i)};
        source->addFeature(f);
    }
    // Black, small symbols, so that red or blue pixels in the image can only come from labels
    // drawn with a coloured label pen.
    layer->style.pen = QPen(Qt::black);
    layer->style.pointSize = 2;
    layer->style.labelField = 0;
    map.layerBag().refresh();
    return layer;
}

// Reaches the label registration of one feature, as a layer painter calls it.
class LabelProbe : public GisMap
{
public:
    using GisMap::addFeatureLabel;
    using GisMap::clearLabelState;
    using GisMap::LabelSlots;
};

// A layer of the given geometry type whose features carry their label text in field 0.
kpx::LayerVector* wktLayer(GisMap& map, const QString& name, int geomType, const QStringList& wkts,
                           const QString& text)
{
    // The same set-up as pointLayer for other shapes, except that the geometry type is given and
    // the features share one text.
    kpx::Source* source = map.sourceBag().createSource(name, kpx::Source::Loader(), geomType);
    source->attributeDescriptor.create(QStringLiteral("label"));
    kpx::LayerVector* layer = map.layerBag().createLayerVector(name, source, QStringLiteral("vectormap"));
    // Uses the map's own factory, as pointLayer does, so that the geometries of both helpers are
    // made the same way.
    geos::io::WKTReader reader(*map.geometryFactory());
    int id = 0;
    for (const QString& wkt : wkts) {
        // release() gives up the reader's ownership and hands the bare pointer to the feature; the
        // unique_ptr no longer frees it.
        kpx::Feature* f = source->createFeature(++id, reader.read(wkt.toStdString()).release());
        f->values = {QVariant(text)};
        source->addFeature(f);
    }
    layer->style.pen = QPen(Qt::black);
    layer->style.labelField = 0;
    map.layerBag().refresh();
    return layer;
}

// WKT of a shape given in screen pixels of the map.
QString screenWkt(GisMap& map, const QString& kind, const QVector<QPointF>& screen)
{
    // The kind is a WKT pattern with a %1 for the coordinate list, such as "LINESTRING (%1)". Like
    // pointLayer, this converts with the current view, so the map size must be set before.
    QStringList pairs;
    for (const QPointF& s : screen) {
        const QPointF p = map.screenToWorld(s.x(), s.y());
        // Fixed notation with six decimals. The default format keeps six significant digits and
        // would turn 1234567.8 into 1.23457e+06, which is off by about two units.
        pairs << QStringLiteral("%1 %2").arg(p.x(), 0, 'f', 6).arg(p.y(), 0, 'f', 6);
    }
    return kind.arg(pairs.join(QStringLiteral(", ")));
}

} // namespace

// Maps are painted into images or asked for their texts directly, so no window is shown. Label
// state belongs to the map or engine a test creates, and each test creates its own.
class TstGisMapLabels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testutils::useTestLocations(); }

    // Covers simple, holed and multi-part shapes, since both the type and the full number of
    // points must survive the trip through WKB.
    void geometryThroughWkb_data()
    {
        QTest::addColumn<QString>("wkt");
        QTest::addColumn<int>("type");
        QTest::newRow("point") << "POINT (1 2)" << int(GEOS_POINT);
        QTest::newRow("line") << "LINESTRING (0 0, 10 5, 20 0)" << int(GEOS_LINESTRING);
        QTest::newRow("polygon with hole")
            << "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 3 2, 3 3, 2 2))" << int(GEOS_POLYGON);
        QTest::newRow("multipolygon")
            << "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))" << int(GEOS_MULTIPOLYGON);
    }

    // The geometry is handed over as a GEOS C handle that the caller must give back. The count of
    // handles out goes to 1 on acquiring and back to 0 on releasing.
    void geometryThroughWkb()
    {
        QFETCH(QString, wkt);
        QFETCH(int, type);
        lbl::LabelEngine engine; // sets up the GEOS C library for the handles
        auto factory = geos::geom::GeometryFactory::create();
        geos::io::WKTReader reader(*factory);
        std::unique_ptr<geos::geom::Geometry> geometry = reader.read(wkt.toStdString());
        LabelGeomConverter converter;
        // The label is built on references to the converter and the geometry. Both are declared
        // earlier, so they are destroyed after it.
        KpxLabelGeom label(converter, *geometry);
        GEOSGeometry* handle = label.acquireGeometry();
        QVERIFY(handle);
        QCOMPARE(GEOSGeomTypeId(handle), type);
        // Points of all rings count: the polygon with a hole has 5 + 4 = 9, the multipolygon 4 + 4
        // = 8.
        QCOMPARE(GEOSGetNumCoordinates(handle), int(geometry->getNumPoints()));
        QCOMPARE(label.handlesOut(), 1);
        label.releaseGeometry(handle);
        QCOMPARE(label.handlesOut(), 0);
    }

    // The under-resolution column is the coarsest view that still shows a label. The map is at
    // about 4.78, so a limit of 2.0 hides the text, 10.0 shows it, and 99999.0 has no effect.
    void labelTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("onoff");
        QTest::addColumn<double>("underRes");
        QTest::addColumn<QString>("text");
        QTest::newRow("double with two decimals") << QVariant(12.3456) << QVariant() << 99999.0 << "12.35";
        QTest::newRow("integer") << QVariant(7) << QVariant() << 99999.0 << "7";
        QTest::newRow("text") << QVariant("P12") << QVariant() << 99999.0 << "P12";
        QTest::newRow("null value") << QVariant() << QVariant() << 99999.0 << "";
        QTest::newRow("empty text") << QVariant("") << QVariant() << 99999.0 << "";
        QTest::newRow("too coarse a view") << QVariant("P12") << QVariant() << 2.0 << "";
        QTest::newRow("fine enough") << QVariant("P12") << QVariant() << 10.0 << "P12";
        QTest::newRow("switched on") << QVariant("P12") << QVariant(1) << 99999.0 << "P12";
        QTest::newRow("switched off") << QVariant("P12") << QVariant(0) << 99999.0 << "";
        // This variant is null but has a type, so isValid() is true and the switch field is put to
        // use. A switch without a value then counts as off.
        QTest::newRow("switch null") << QVariant("P12") << QVariant(QVariant::Int) << 99999.0 << "";
    }

    void labelTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, onoff);
        QFETCH(double, underRes);
        QFETCH(QString, text);
        GisMap map; // zoom 15: about 4.78 metres per pixel
        // No geometry is needed, because the text comes from the values, the style and the map's
        // resolution.
        kpx::Feature feature(1, nullptr);
        feature.values = {value, onoff};
        kpx::VectorStyle style;
        style.labelField = 0;
        style.labelUnderRes = underRes;
        // Rows without a switch leave the style's on/off field at its default, although the values
        // list has two entries in every row.
        if (onoff.isValid())
            style.labelOnOffField = 1;
        QCOMPARE(map.labelText(style, &feature), text);
    }

    // Below the near resolution the near field replaces the normal one: 4.78 is under 5.0 and
    // gives "near", but not under 1.0 and gives "far".
    void nearFieldAtFineResolution()
    {
        GisMap map;
        kpx::Feature feature(1, nullptr);
        feature.values = {QVariant("far"), QVariant("near")};
        kpx::VectorStyle style;
        style.labelField = 0;
        style.labelFieldNear = 1;
        style.labelNearRes = 5.0;
        QCOMPARE(map.labelText(style, &feature), QStringLiteral("near"));
        style.labelNearRes = 1.0;
        QCOMPARE(map.labelText(style, &feature), QStringLiteral("far"));
        // A label field of -1 means no label at all, so the text is empty.
        style.labelField = -1;
        QCOMPARE(map.labelText(style, &feature), QString());
    }

    // Two layers with different label colours go through one pass. Each rectangle reaches about 60
    // pixels around its point, and the two do not overlap, so a mixed-up style would put the wrong
    // colour into one of them.
    void placedLabelsAreDrawnAndTheEngineEmptied()
    {
        GisMap map;
        map.setSize(QSizeF(400, 300));
        kpx::LayerVector* nodes =
            pointLayer(map, QStringLiteral("nodes"), {{100, 150}}, {QVariant(QStringLiteral("MMMM"))});
        nodes->style.labelPen = QPen(Qt::red);
        kpx::LayerVector* poles =
            pointLayer(map, QStringLiteral("poles"), {{300, 150}}, {QVariant(QStringLiteral("WWWW"))});
        poles->style.labelPen = QPen(Qt::blue);
        const QImage image = renderMap(map);
        // Both layers have a feature with id 1: each label keeps its own layer's style.
        QVERIFY(countColour(image, QRect(40, 90, 120, 120), Qt::red) > 5);
        QVERIFY(countColour(image, QRect(40, 90, 120, 120), Qt::blue) == 0);
        QVERIFY(countColour(image, QRect(240, 90, 120, 120), Qt::blue) > 5);
        QVERIFY(countColour(image, QRect(240, 90, 120, 120), Qt::red) == 0);
        // After the paint the engine holds no layers and no label geometries are left, so a later
        // pass starts from nothing.
        QVERIFY(map.labelEngine()->layers().empty());
        QCOMPARE(map.labelGeometryCount(), 0);
    }

    // A multi geometry shares the label layer of its single form: _P for points, _L for lines, _O
    // for polygons. Only the line rows expect a different arrangement.
    void labelLayerPerGeometryClass_data()
    {
        QTest::addColumn<QString>("wkt");
        QTest::addColumn<QString>("labelLayer");
        QTest::addColumn<int>("arrangement");
        QTest::newRow("point") << "POINT (1 2)"
                               << "nodes_P" << 0;
        QTest::newRow("multipoint") << "MULTIPOINT ((1 2), (3 4))"
                                    << "nodes_P" << 0;
        QTest::newRow("line") << "LINESTRING (0 0, 10 5)"
                              << "nodes_L" << 4;
        QTest::newRow("multiline") << "MULTILINESTRING ((0 0, 10 5), (20 0, 30 0))"
                                   << "nodes_L" << 4;
        QTest::newRow("polygon") << "POLYGON ((0 0, 10 0, 10 10, 0 0))"
                                 << "nodes_O" << 0;
        QTest::newRow("multipolygon") << "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))"
                                      << "nodes_O" << 0;
    }

    // Calls the registration by hand in place of a paint pass, to see the engine's layers before
    // they are cleared.
    void labelLayerPerGeometryClass()
    {
        QFETCH(QString, wkt);
        QFETCH(QString, labelLayer);
        QFETCH(int, arrangement);
        LabelProbe map;
        // The source is a point source in every row while the geometry varies, so the expected
        // layer name must come from the geometry of the feature itself.
        kpx::Source* source = map.sourceBag().createSource(QStringLiteral("nodes"), kpx::Source::Loader(),
                                                           geos::geom::GEOS_POINT);
        kpx::Layer* layer =
            map.layerBag().createLayerVector(QStringLiteral("nodes"), source, QStringLiteral("vectormap"));
        geos::io::WKTReader reader(*map.geometryFactory());
        std::unique_ptr<geos::geom::Geometry> geometry = reader.read(wkt.toStdString());
        kpx::VectorStyle style;
        style.labelField = 0;
        // The painter is here because the call takes one; nothing looks at this image.
        QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        // The slots start out empty and the same ones go into both calls. The second call must add
        // to the label layer of the first and not open another.
        LabelProbe::LabelSlots labelSlots = {nullptr, nullptr, nullptr};
        // Both features point to the one geometry held by the unique_ptr, which is declared before
        // them and so outlives them.
        kpx::Feature first(7, geometry.get());
        first.values = {QVariant(QStringLiteral("N7"))};
        kpx::Feature second(8, geometry.get());
        second.values = {QVariant(QStringLiteral("N8"))};
        map.addFeatureLabel(&painter, style, &first, labelSlots, layer);
        map.addFeatureLabel(&painter, style, &second, labelSlots, layer);

        // Both features go into one label layer named after the map layer and the geometry class.
        const std::list<lbl::Layer*>& layers = map.labelEngine()->layers();
        QCOMPARE(int(layers.size()), 1);
        QCOMPARE(QString::fromUtf8(layers.front()->name()), labelLayer);
        QCOMPARE(layers.front()->layout(), arrangement);
        QCOMPARE(layers.front()->sizeUnit(), 0);
        QVERIFY(layers.front()->enabled() && layers.front()->labelled() && !layers.front()->blocksLabels());
        QCOMPARE(map.labelGeometryCount(), 2);

        // No paint pass runs here to tidy up, so the test clears by hand and checks that both the
        // layers and the label geometries are gone.
        map.clearLabelState();
        QVERIFY(map.labelEngine()->layers().empty());
        QCOMPARE(map.labelGeometryCount(), 0);
        painter.end();
    }

    // The last column is where the label may appear. For the line it is x 60 to 340 and y 110 to
    // 190, 40 pixels to either side; for the polygon it is the shape itself, 201 by 141 because
    // both edges count.
    void linesAndPolygonsArePlacedByTheEngine_data()
    {
        QTest::addColumn<int>("geomType");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVector<QPointF>>("shape");
        QTest::addColumn<QRect>("near");
        QTest::newRow("line") << int(geos::geom::GEOS_LINESTRING) << "LINESTRING (%1)"
                              << QVector<QPointF>{{60, 150}, {340, 150}} << QRect(60, 110, 281, 81);
        QTest::newRow("polygon") << int(geos::geom::GEOS_POLYGON) << "POLYGON ((%1))"
                                 << QVector<QPointF>{{100, 80}, {300, 80}, {300, 220}, {100, 220}, {100, 80}}
                                 << QRect(100, 80, 201, 141);
    }

    void linesAndPolygonsArePlacedByTheEngine()
    {
        QFETCH(int, geomType);
        QFETCH(QString, kind);
        QFETCH(QVector<QPointF>, shape);
        QFETCH(QRect, near);
        GisMap map;
        map.setSize(QSizeF(400, 300));
        // The size is set first, because screenWkt turns the pixel shape into world coordinates
        // with it.
        kpx::LayerVector* layer = wktLayer(map, QStringLiteral("routes"), geomType,
                                           {screenWkt(map, kind, shape)}, QStringLiteral("MMMM"));
        layer->style.pen = QPen(Qt::black, 1);
        layer->style.labelPen = QPen(Qt::red);
        const QImage image = renderMap(map);
        // The label is drawn by the engine's placement next to (or inside) its feature, nowhere else.
        QVERIFY(countColour(image, near, Qt::red) > 5);
        // Equal counts for the whole image and the allowed area mean that no red pixel lies
        // outside it.
        QCOMPARE(countColour(image, QRect(0, 0, 400, 300), Qt::red), countColour(image, near, Qt::red));
        QVERIFY(map.labelEngine()->layers().empty());
        QCOMPARE(map.labelGeometryCount(), 0);
    }

    // A null value gives no text, so nothing is drawn in the label colour and no label geometry
    // stays behind.
    void noLabelTextNoLabel()
    {
        GisMap map;
        map.setSize(QSizeF(200, 200));
        kpx::LayerVector* nodes = pointLayer(map, QStringLiteral("nodes"), {{50, 50}}, {QVariant()});
        nodes->style.labelPen = QPen(Qt::red);
        const QImage image = renderMap(map);
        QCOMPARE(countColour(image, QRect(0, 0, 200, 200), Qt::red), 0);
        QCOMPARE(map.labelGeometryCount(), 0);
    }

    // Both labels are anchored at (60,60) with opposite alignments, so they spread into opposite
    // corners and can be told apart by place as well as colour.
    void fixedLabelsBypassThePlacement()
    {
        GisMap map;
        map.setSize(QSizeF(200, 200));
        // Two fixed labels on the same spot are both drawn, overlap or not.
        kpx::LayerVector* a =
            pointLayer(map, QStringLiteral("a"), {{60, 60}}, {QVariant(QStringLiteral("MMM"))});
        a->style.labelFixed = true;
        a->style.labelPen = QPen(Qt::red);
        a->style.labelAlignment = Qt::AlignLeft | Qt::AlignTop;
        kpx::LayerVector* b =
            pointLayer(map, QStringLiteral("b"), {{60, 60}}, {QVariant(QStringLiteral("MMM"))});
        b->style.labelFixed = true;
        b->style.labelPen = QPen(Qt::blue);
        b->style.labelAlignment = Qt::AlignRight | Qt::AlignBottom;
        const QImage image = renderMap(map);
        // Left/top puts the text right of and below the point, right/bottom left of and above it.
        QVERIFY(countColour(image, QRect(61, 61, 40, 30), Qt::red) > 5);
        QCOMPARE(countColour(image, QRect(10, 20, 49, 39), Qt::red), 0);
        QVERIFY(countColour(image, QRect(10, 20, 49, 39), Qt::blue) > 5);
        QCOMPARE(countColour(image, QRect(61, 61, 40, 30), Qt::blue), 0);
    }

    // A pass places labels while the view holds at most the limit of labelled features, and none once
    // it holds more, counted over all its layers; the features are drawn either way.
    void labelLimitBoundsThePass_data()
    {
        // One entry per layer, giving its number of features with a text. The limit applies to the
        // sum: 3 + 2 = 5 is over 4, while 4 features with a text and 6 without still count as 4.
        QTest::addColumn<QVector<int>>("labelledPerLayer");
        QTest::addColumn<int>("unlabelled");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("placed");
        QTest::newRow("at the limit") << QVector<int>{4} << 0 << 4 << true;
        QTest::newRow("one over the limit") << QVector<int>{5} << 0 << 4 << false;
        QTest::newRow("two layers over it together") << QVector<int>{3, 2} << 0 << 4 << false;
        QTest::newRow("features without a text do not count") << QVector<int>{4} << 6 << 4 << true;
    }

    void labelLimitBoundsThePass()
    {
        QFETCH(QVector<int>, labelledPerLayer);
        QFETCH(int, unlabelled);
        QFETCH(int, limit);
        QFETCH(bool, placed);
        GisMap map;
        map.setSize(QSizeF(600, 400));
        map.setLabelLimit(limit);
        // Points 100 pixels apart, in rows, so that every label finds room.
        QVector<QPointF> all;
        for (int layer = 0; layer < labelledPerLayer.size(); ++layer) {
            QVector<QPointF> points;
            QVector<QVariant> texts;
            // The features without a text all go into the first layer, after its labelled ones.
            const int count = labelledPerLayer.at(layer) + (layer == 0 ? unlabelled : 0);
            for (int i = 0; i < count; ++i) {
                // Counts on across the layers, so that two layers do not use the same spot. Five
                // points fit in a row: number 7 lands at (260,160).
                const int k = all.size();
                points << QPointF(60 + 100 * (k % 5), 60 + 100 * (k / 5));
                texts << (i < labelledPerLayer.at(layer) ? QVariant(QStringLiteral("MM")) : QVariant());
                all << points.last();
            }
            kpx::LayerVector* nodes = pointLayer(map, QStringLiteral("nodes%1").arg(layer), points, texts);
            // A filled black symbol gives the 7 by 7 pixel check around each point something sure
            // to find.
            nodes->style.brush = QBrush(Qt::black);
            nodes->style.pointSize = 3;
            nodes->style.labelPen = QPen(Qt::red);
        }
        const QImage image = renderMap(map);
        // Labels are placed for the whole pass or not at all, so seeing whether there is any red
        // is enough.
        QCOMPARE(countColour(image, image.rect(), Qt::red) > 0, placed);
        for (const QPointF& p : all)
            QVERIFY(countColour(image, QRect(p.toPoint() - QPoint(3, 3), QSize(7, 7)), Qt::black) > 0);
        QVERIFY(map.labelEngine()->layers().empty());
        QCOMPARE(map.labelGeometryCount(), 0);

        // The next pass counts afresh.
        map.setLabelLimit(all.size());
        map.layersChanged();
        QVERIFY(countColour(renderMap(map), image.rect(), Qt::red) > 0);
    }

    // Goes over the limit in the middle of registering. The third label must also remove the two
    // already handed to the engine, not just be refused itself.
    void registrationPastTheLimitEmptiesTheEngine()
    {
        LabelProbe map;
        map.setLabelLimit(2);
        // Only the layer is needed, as an argument for the registration. Its own feature has no
        // text and is not painted here.
        kpx::LayerVector* layer = pointLayer(map, QStringLiteral("nodes"), {{10, 10}}, {QVariant()});
        geos::io::WKTReader reader(*map.geometryFactory());
        std::unique_ptr<geos::geom::Geometry> geometry = reader.read("POINT (1 2)");
        kpx::VectorStyle style;
        style.labelField = 0;
        QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        LabelProbe::LabelSlots labelSlots = {nullptr, nullptr, nullptr};
        // Held by pointer, so a growing vector moves the pointers and not the features; those
        // already registered keep their addresses.
        std::vector<std::unique_ptr<kpx::Feature>> features;
        for (int id = 1; id <= 3; ++id) {
            features.push_back(std::make_unique<kpx::Feature>(id, geometry.get()));
            features.back()->values = {QVariant(QStringLiteral("N%1").arg(id))};
            map.addFeatureLabel(&painter, style, features.back().get(), labelSlots, layer);
            // With a limit of 2 the count reads 1, 2 and then 0.
            QCOMPARE(map.labelGeometryCount(), id <= 2 ? id : 0);
        }
        QVERIFY(map.labelEngine()->layers().empty());
        painter.end();
    }

    // Left and top alignment puts the text to the right of and below the anchor, and the offset
    // pushes it further that way: 20 + 5 = 25 on both axes.
    void anchoredTextOffset()
    {
        GisMap map;
        kpx::VectorStyle style;
        style.labelAlignment = Qt::AlignLeft | Qt::AlignTop;
        style.labelOffset = 5;
        style.labelPen = QPen(Qt::black);
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Pen and font are set on the painter by the caller, before the text is drawn.
        painter.setPen(style.labelPen);
        painter.setFont(style.labelFont);
        map.drawAnchoredText(&painter, 20, 20, style, QStringLiteral("MMMM"));
        painter.end();
        // Nothing left of x 25 or above y 25; ink right of and below that corner.
        QCOMPARE(countColour(image, QRect(0, 0, 25, 100), Qt::black), 0);
        QCOMPARE(countColour(image, QRect(0, 0, 100, 25), Qt::black), 0);
        QVERIFY(countColour(image, QRect(25, 25, 60, 30), Qt::black) > 5);
    }
};

QTEST_MAIN(TstGisMapLabels)
#include "tst_gismaplabels.moc"
