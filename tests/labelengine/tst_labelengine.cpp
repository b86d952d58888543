// The engine end to end: settings and presets, layer management, exceptions, unit conversion
// and placement runs under every search method.

#include "Feature.h"
#include "GeomFunctions.h"
#include "LabelEngine.h"
#include "LabelException.h"
#include "Layer.h"
#include "PlacedLabel.h"

#include "LabelTestHelpers.h"
#include "TestUtils.h"

#include <QtTest>

#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

using labeltest::StreamCapture;
using labeltest::WktGeometry;
using Labels = std::list<lbl::PlacedLabel*>;

namespace {

// Frees the labels at the end of the scope, also when a failed check leaves the test early.
// placeLabels hands the list to its caller. Don't copy an owner, because both copies would delete
// the same list.
struct LabelsOwner
{
    Labels* labels;
    ~LabelsOwner() { labeltest::deleteLabels(labels); }
};

} // namespace

class TestLabelEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<lbl::LabelEngine> m_engine;
    // Features are given plain pointers to these geometries, so the vector has to hold them until
    // the layers are gone.
    std::vector<std::unique_ptr<WktGeometry>> m_geometries;

    // Keeps the new geometry for the rest of the test and returns a plain pointer. The vector
    // holds owners rather than objects, so a pointer handed out earlier stays valid when the
    // vector grows.
    WktGeometry* geometry(const QString& wkt)
    {
        m_geometries.push_back(std::make_unique<WktGeometry>(wkt.toUtf8().constData()));
        return m_geometries.back().get();
    }
    // Pixel map units, so that label sizes need no conversion.
    lbl::Layer* pixelLayer(const char* name, int layout = 0, double priority = 1)
    {
        // The engine's unit and the layer's label unit are both pixels. A label given as 10 x 4
        // then measures 10 x 4 in the coordinates of the map, whatever scale the run uses.
        m_engine->setDistanceUnit(lbl::LabelEngine::Pixel);
        // The two -1 values set no scale limits. The last three flags say whether the layer is an
        // obstacle, whether it is enabled and whether it is to be labelled.
        return m_engine->createLayer(name, -1, -1, layout, lbl::LabelEngine::Pixel, priority, false, true,
                                     true);
    }

private slots:
    // QtTest calls this before each data row too, so a row never sees settings left by the one
    // before.
    void init() { m_engine = std::make_unique<lbl::LabelEngine>(); }
    // The order matters. Layers go first because their features point at the geometries, and the
    // engine goes last because it keeps GEOS initialised while the geometries are freed. QtTest
    // also runs this after a failed test.
    void cleanup()
    {
        m_engine->removeAllLayers();
        m_geometries.clear();
        m_engine.reset();
    }

    void defaults()
    {
        QCOMPARE(m_engine->screenDpi(), 72);
        // The units are numbered 0 for pixel, 1 for metre, 2 for foot and 3 for degree, so a new
        // engine works in metres.
        QCOMPARE(m_engine->distanceUnit(), 1u);
        QCOMPARE(m_engine->searchMethod(), 0);
        QCOMPARE(m_engine->pointCandidates(), 8);
        QCOMPARE(m_engine->lineCandidates(), 8);
        QCOMPARE(m_engine->polygonCandidates(), 8);
        QCOMPARE(m_engine->subproblemSize(), 30);
        QCOMPARE(m_engine->minIterationsPerPart(), 3);
        QCOMPARE(m_engine->maxIterationsPerPart(), 4);
        QCOMPARE(m_engine->maxChainLength(), 50);
        QCOMPARE(m_engine->tabuTenure(), 10);
        QCOMPARE(m_engine->candidateShare(), 0.2);
        QVERIFY(m_engine->layers().empty());
    }

    void searchMethodPresets_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("subproblemSize");
        QTest::addColumn<int>("minIterations");
        // Each row starts from a new engine. Method 0 leaves 30 and 3 as they were, while the
        // other methods lower the minimum to 2 and both tabu methods also cut the subproblem size
        // to 25.
        QTest::newRow("chain search changes only the chain length") << 0 << 30 << 3;
        QTest::newRow("tabu with chains") << 1 << 25 << 2;
        QTest::newRow("tabu") << 2 << 25 << 2;
        QTest::newRow("chains") << 3 << 30 << 2;
    }
    void searchMethodPresets()
    {
        QFETCH(int, method);
        QFETCH(int, subproblemSize);
        QFETCH(int, minIterations);
        m_engine->setSearchMethod(method);
        QCOMPARE(m_engine->searchMethod(), method);
        QCOMPARE(m_engine->subproblemSize(), subproblemSize);
        QCOMPARE(m_engine->minIterationsPerPart(), minIterations);
        // These two have the same value under all four methods, equal to that of a new engine.
        QCOMPARE(m_engine->maxIterationsPerPart(), 4);
        QCOMPARE(m_engine->maxChainLength(), 50);
    }

    void invalidSettingsChangeNothing()
    {
        m_engine->setScreenDpi(96);
        // Zero and negative resolutions are ignored, so the 96 set just before must survive both
        // calls.
        m_engine->setScreenDpi(0);
        m_engine->setScreenDpi(-5);
        QCOMPARE(m_engine->screenDpi(), 96);
        m_engine->setDistanceUnit(2);
        // The valid units end at 3, so this call must leave the foot in force.
        m_engine->setDistanceUnit(4);
        QCOMPARE(m_engine->distanceUnit(), 2u);
        m_engine->setSearchMethod(3);
        {
            // The block limits the capture to the two refused calls. One line of text per call is
            // expected, for a number above the range and for one below it.
            StreamCapture err(std::cerr);
            m_engine->setSearchMethod(7);
            m_engine->setSearchMethod(-1);
            QCOMPARE(QString::fromStdString(err.text()),
                     QString("Unknown search method...\nUnknown search method...\n"));
        }
        QCOMPARE(m_engine->searchMethod(), 3);
        QCOMPARE(m_engine->subproblemSize(), 30);
    }

    void duplicateLayerName()
    {
        lbl::Layer* first = m_engine->createLayer("roads", -1, -1, 1, 0, 1, false, true, true);
        try {
            m_engine->createLayer("roads", -1, -1, 0, 0, 1, false, true, true);
            // Reached only when no exception was thrown, and it ends the test at once.
            QFAIL("a second layer named roads must be refused");
        } catch (const lbl::LabelException::LayerExists& e) {
            QCOMPARE(QString(e.what()), QString("Layers names must be unique"));
        }
        // The refused layer must leave no trace: the list still holds one entry, and it is the
        // first layer, not a replacement.
        QCOMPARE(m_engine->layers().size(), std::size_t(1));
        QCOMPARE(m_engine->layers().front(), first);
        // The engine lock was released: more layers can be made.
        m_engine->createLayer("rivers", -1, -1, 1, 0, 1, false, true, true);
        QCOMPARE(m_engine->layers().size(), std::size_t(2));
        // Clearing the layers leaves the engine itself usable, so cleanup may call the same method
        // again on the empty list.
        m_engine->removeAllLayers();
        QVERIFY(m_engine->layers().empty());
    }

    void placedLabelCorners()
    {
        const double x[4] = {1, 2, 3, 4}, y[4] = {5, 6, 7, 8};
        // Sixteen is too many for a label: it takes just four x and four y values, plus the angle
        // and the names, and no geometry is needed to read them back.
        lbl::PlacedLabel label(x, y, 0.5, "17", "nodes_P", nullptr);
        QCOMPARE(label.cornerX(0), 1.0);
        QCOMPARE(label.cornerY(3), 8.0);
        // Corner numbers run from 0 to 3. An index on either side of that range gives -1 instead
        // of reading past the arrays.
        QCOMPARE(label.cornerX(4), -1.0);
        QCOMPARE(label.cornerY(-1), -1.0);
        QCOMPARE(label.rotation(), 0.5);
        QCOMPARE(QString(label.featureId()), QString("17"));
        QCOMPARE(QString(label.layerName()), QString("nodes_P"));
    }

    void unitConversion_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("expected");
        // 72 pixels (one inch at 72 dpi) at scale 1000.
        QTest::newRow("pixel to pixel") << 0 << 0 << 72.0;
        // One inch on paper is 0.0254 m, and at scale 1000 that stands for 25.4 m on the ground.
        QTest::newRow("pixel to metre") << 0 << 1 << 25.4;
        // One inch is 1 / 12 foot, which the scale turns into about 83.33 feet.
        QTest::newRow("pixel to foot") << 0 << 2 << 1000.0 / 12;
        // 72 m on the ground shrink to 0.072 m on paper. That is about 2.83 inches, or 204.1
        // pixels at 72 dpi.
        QTest::newRow("metre to pixel") << 1 << 0 << 72.0 * 72 / (0.0254 * 1000);
        // 72 feet are 864 inches, 0.864 inch on paper and so 62.208 pixels.
        QTest::newRow("foot to pixel") << 2 << 0 << 72.0 * 72 * 12 / 1000;
        // Both are ground units, so neither the scale nor the resolution enters: 72 m are about
        // 236.22 feet.
        QTest::newRow("metre to foot") << 1 << 2 << 72 / 0.3048;
        QTest::newRow("foot to metre") << 2 << 1 << 72 * 0.3048;
        // An unsupported pair gives 0 and a message instead of an exception, so a caller sees a
        // size of zero.
        QTest::newRow("degree to metre is not supported") << 3 << 1 << 0.0;
        QTest::newRow("unknown unit") << 7 << 1 << 0.0;
    }
    void unitConversion()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, expected);
        const double area[4] = {0, 0, 100, 100};
        StreamCapture err(std::cerr);
        KPX_COMPARE_FUZZY(lbl::LabelEngine::convert(72, from, to, 72, 1000, area), expected, 1e-9);
        // An expected 0 also marks the rows that cannot be converted. Comparing exactly works
        // because these rows hold the literal 0.0.
        if (expected == 0)
            QVERIFY(err.text().find("Unable to convert. Unknown units") != std::string::npos);
        // Converting from degrees prints its own message in addition to the general one.
        if (from == 3)
            QVERIFY(err.text().find("Degree to meter not yet implemented") != std::string::npos);
    }

    void degreesComeFromMetres()
    {
        const double area[4] = {0, 0, 1, 1};
        // The input is the arc of one degree on a circle of radius 6378137 m, about 111319.49 m,
        // so the answer must be 1. The reverse direction is the one refused in the table above.
        const double oneDegree =
            lbl::LabelEngine::convert(6378137.0 * 3.14159265358979323846 / 180.0, 1, 3, 72, 1000, area);
        KPX_COMPARE_FUZZY(oneDegree, 1.0, 1e-9);
    }

    void emptyResults_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("withFeature");
        QTest::addColumn<bool>("inside");
        // Everything else about this row is valid, so the scale alone is what ends the run.
        QTest::newRow("scale below one") << 0.5 << true << true;
        QTest::newRow("no layers") << 1000.0 << false << true;
        QTest::newRow("features outside the area") << 1000.0 << true << false;
    }
    void emptyResults()
    {
        QFETCH(double, scale);
        QFETCH(bool, withFeature);
        QFETCH(bool, inside);
        if (withFeature)
            pixelLayer("points")->insertFeature("1", geometry(inside ? "POINT (50 50)" : "POINT (500 500)"),
                                                10, 4);
        const double area[4] = {0, 0, 100, 100};
        // Starts as null so that the check further down proves the run filled it in, even though
        // it had nothing to place.
        lbl::LabelStats* stats = nullptr;
        LabelsOwner result{m_engine->placeLabels(scale, area, &stats, false)};
        // The statistics are handed over to the caller, separately from the list of labels.
        std::unique_ptr<lbl::LabelStats> ownedStats(stats);
        // No labels means an empty list, never a null pointer, so callers can loop over it without
        // a check.
        QVERIFY(result.labels);
        QVERIFY(result.labels->empty());
        QVERIFY(stats);
        QCOMPARE(stats->parts, 0);
        QCOMPARE(stats->labelled, 0);
        // Zero also in the rows where a layer exists: an empty run does not list layers that had
        // no labels to place.
        QCOMPARE(stats->layerCount(), 0);
    }

    void lonePointIsLabelled_data()
    {
        QTest::addColumn<int>("method");
        // The four search methods, 0 to 3. Two later tests borrow this table, so a new column here
        // would reach them as well.
        for (int m = 0; m < 4; ++m)
            QTest::addRow("method %d", m) << m;
    }
    void lonePointIsLabelled()
    {
        QFETCH(int, method);
        m_engine->setSearchMethod(method);
        // Kept in a variable because the label must later hand back this same object.
        WktGeometry* g = geometry("POINT (40 30)");
        pixelLayer("points")->insertFeature("7", g, 10, 4);
        const double area[4] = {0, 0, 100, 100};
        LabelsOwner result{m_engine->placeLabels(1000, area, nullptr, false)};
        QCOMPARE(result.labels->size(), std::size_t(1));
        const lbl::PlacedLabel& label = *result.labels->front();
        QCOMPARE(QString(label.featureId()), QString("7"));
        QCOMPARE(QString(label.layerName()), QString("points"));
        // The cast gives both sides the same pointer type, as QCOMPARE requires.
        QCOMPARE(label.geometry(), static_cast<lbl::LabelGeometry*>(g));
        // Upper right: the cheapest position.
        QCOMPARE(label.cornerX(0), 40.0);
        QCOMPARE(label.cornerY(0), 30.0);
        // Corner 2 is corner 0 plus the label's size: 40 + 10 and 30 + 4. The label kept its size
        // because no unit conversion took place.
        QCOMPARE(label.cornerX(2), 50.0);
        QCOMPARE(label.cornerY(2), 34.0);
        QCOMPARE(label.rotation(), 0.0);
        // Whatever the engine borrowed during insertion and the run must have been given back by
        // now.
        QCOMPARE(g->acquired, g->released);
        // The feature's own count of open fetches must be back at 0 as well.
        QCOMPARE(m_engine->layers().front()->features().front()->fetchCount(), 0);
    }

    // Two parts whose only candidates clash: one label, whatever the search.
    void onlyOneOfTwoConflictingLabels_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("points");
        for (int m = 0; m < 4; ++m) {
            QTest::addRow("lines as long as their labels, method %d", m) << m << false;
            QTest::addRow("points hemmed in by a wall, method %d", m) << m << true;
        }
    }
    void onlyOneOfTwoConflictingLabels()
    {
        QFETCH(int, method);
        QFETCH(bool, points);
        m_engine->setSearchMethod(method);
        m_engine->setDistanceUnit(lbl::LabelEngine::Pixel);
        const char* name = points ? "points" : "lines";
        if (points) {
            // The wall leaves free only the quarter left of x = 50.5 and above y = 49.5, where
            // each point's one free position is its upper left; the two overlap.
            lbl::Layer* walls = m_engine->createLayer("walls", -1, -1, 0, 0, 1, true, true, false);
            walls->insertFeature(
                "w", geometry("POLYGON ((0 0, 100 0, 100 100, 50.5 100, 50.5 49.5, 0 49.5, 0 0))"), 10, 4);
            lbl::Layer* layer = pixelLayer(name);
            // The free position of point a covers x from 40 to 50 and y from 50 to 54. For point b
            // it is 38 to 48 and 51 to 55, so they share the area from (40, 51) to (48, 54).
            layer->insertFeature("a", geometry("POINT (50 50)"), 10, 4);
            layer->insertFeature("b", geometry("POINT (48 51)"), 10, 4);
        } else {
            // Each line is exactly as long as its label, so each has one candidate.
            lbl::Layer* layer = pixelLayer(name, 1);
            // The lines lie 2 apart and the labels are 6 high, so the two labels are bound to
            // overlap.
            layer->insertFeature("a", geometry("LINESTRING (10 50, 40 50)"), 30, 6);
            layer->insertFeature("b", geometry("LINESTRING (10 52, 40 52)"), 30, 6);
        }
        const double area[4] = {0, 0, 100, 100};
        lbl::LabelStats* stats = nullptr;
        LabelsOwner result{m_engine->placeLabels(1000, area, &stats, false)};
        std::unique_ptr<lbl::LabelStats> ownedStats(stats);
        // Which of the two wins is left open, since a search method may settle on either.
        QCOMPARE(result.labels->size(), std::size_t(1));
        if (points)
            QCOMPARE(result.labels->front()->cornerX(2),
                     QString(result.labels->front()->featureId()) == "a" ? 50.0 : 48.0);
        // Both parts are counted although one of them stays without a label.
        QCOMPARE(stats->parts, 2);
        QCOMPARE(stats->labelled, 1);
        // The wall's layer is not counted: the statistics cover the layer that was to be labelled.
        QCOMPARE(stats->layerCount(), 1);
        QCOMPARE(QString::fromStdString(stats->layers[0].name), QString(name));
        QCOMPARE(stats->layers[0].parts, 2);
        QCOMPARE(stats->layers[0].labelled, 1);
        // This takes in the wall too, so obstacles have to return their handles like labelled
        // features do.
        for (const auto& g : m_geometries)
            QCOMPARE(g->acquired, g->released);
    }

    void includeUnplacedLabelsEveryPart_data() { lonePointIsLabelled_data(); }
    void includeUnplacedLabelsEveryPart()
    {
        QFETCH(int, method);
        m_engine->setSearchMethod(method);
        // The same two lines as in the test above, where one label had to give way.
        lbl::Layer* layer = pixelLayer("lines", 1);
        layer->insertFeature("a", geometry("LINESTRING (10 50, 40 50)"), 30, 6);
        layer->insertFeature("b", geometry("LINESTRING (10 52, 40 52)"), 30, 6);
        const double area[4] = {0, 0, 100, 100};
        lbl::LabelStats* stats = nullptr;
        // The last argument asks for the labels that found no free place as well.
        LabelsOwner result{m_engine->placeLabels(1000, area, &stats, true)};
        std::unique_ptr<lbl::LabelStats> ownedStats(stats);
        // Two labels come back although they overlap, so a caller that passes true cannot count on
        // free space between them.
        QCOMPARE(result.labels->size(), std::size_t(2));
        // Both parts still hold a candidate after the search: the run's tabu search never
        // proposes leaving one out.
        QCOMPARE(stats->labelled, 2);
        // The run does its own tabu search, so the method the caller chose has to be put back
        // afterwards.
        QCOMPARE(m_engine->searchMethod(), method);
        // Also when the run ends early.
        LabelsOwner early{m_engine->placeLabels(0.5, area, nullptr, true)};
        // The scale below one stops the run before any placement, and on that way out the caller's
        // method has to be intact too.
        QVERIFY(early.labels->empty());
        QCOMPARE(m_engine->searchMethod(), method);
    }

    void layerSelection_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("labelled");
        QTest::addColumn<double>("lowestScale");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("labels");
        // The baseline: each other row changes one column of it, so a count of 0 can be traced to
        // that column.
        QTest::newRow("active") << true << true << -1.0 << 10.0 << 1;
        QTest::newRow("disabled") << false << true << -1.0 << 10.0 << 0;
        QTest::newRow("not labelled") << true << false << -1.0 << 10.0 << 0;
        // The run uses scale 1000, which is below the layer's lowest scale of 5000.
        QTest::newRow("outside its scale range") << true << true << 5000.0 << 10.0 << 0;
        // A feature without width has nothing to place. It is left out instead of getting an empty
        // label.
        QTest::newRow("label of width 0") << true << true << -1.0 << 0.0 << 0;
    }
    void layerSelection()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, labelled);
        QFETCH(double, lowestScale);
        QFETCH(double, width);
        QFETCH(int, labels);
        m_engine->setDistanceUnit(lbl::LabelEngine::Pixel);
        // The scale limit under test is the lower one; the upper limit stays open at -1.
        lbl::Layer* layer = m_engine->createLayer("p", lowestScale, -1, 0, 0, 1, false, enabled, labelled);
        layer->insertFeature("1", geometry("POINT (50 50)"), width, 4);
        const double area[4] = {0, 0, 100, 100};
        LabelsOwner result{m_engine->placeLabels(1000, area, nullptr, false)};
        QCOMPARE(static_cast<int>(result.labels->size()), labels);
    }

    void obstacleLayerKeepsLabelsOff()
    {
        // A blocking polygon over the right half: the point's label goes to the left.
        m_engine->setDistanceUnit(lbl::LabelEngine::Pixel);
        // Obstacle and enabled, but not labelled, so the polygon pushes labels away without
        // getting one.
        lbl::Layer* blocks = m_engine->createLayer("block", -1, -1, 0, 0, 1, true, true, false);
        WktGeometry* wall = geometry("POLYGON ((50 0, 100 0, 100 100, 50 100, 50 0))");
        blocks->insertFeature("w", wall, 10, 4);
        pixelLayer("points")->insertFeature("1", geometry("POINT (50 50)"), 10, 4);
        const double area[4] = {0, 0, 100, 100};
        LabelsOwner result{m_engine->placeLabels(1000, area, nullptr, false)};
        QCOMPARE(result.labels->size(), std::size_t(1));
        const lbl::PlacedLabel& label = *result.labels->front();
        // Positions that reach past x = 50 meet the wall, including the one centred above, which
        // would span 45 to 55. Of those to the left, the upper left one is cheapest, from (40, 50)
        // to (50, 54). It touches the wall's edge, which costs nothing.
        QCOMPARE(label.cornerX(0), 40.0);
        QCOMPARE(label.cornerY(0), 50.0);
        QCOMPARE(wall->acquired, wall->released);
        // Without this the check above would also hold with 0 on both sides, for a wall that was
        // never looked at.
        QVERIFY(wall->acquired > 0);
    }

    void mixedGeometriesRunCleanly_data() { lonePointIsLabelled_data(); }
    void mixedGeometriesRunCleanly()
    {
        QFETCH(int, method);
        m_engine->setSearchMethod(method);
        lbl::Layer* points = pixelLayer("points", 0);
        // Half the priority value of the other layers, and a layout of its own, so that layers
        // with different settings compete in one run.
        lbl::Layer* lines = pixelLayer("lines", 4, 0.5);
        lbl::Layer* areas = pixelLayer("areas", 0);
        lbl::Layer* free = pixelLayer("free", 3);
        // The first two points are so close that their 12 x 5 labels compete for room, while the
        // third stands alone.
        points->insertFeature("p1", geometry("MULTIPOINT ((20 20), (22 21), (80 80))"), 12, 5);
        // The line starts and ends outside the area, so it has to be clipped on both sides before
        // it gets a label.
        lines->insertFeature("l1", geometry("LINESTRING (-50 40, 150 45)"), 30, 6);
        // The second part has no length at all: both of its points are the same. It must do no
        // harm to the first part.
        lines->insertFeature("l2", geometry("MULTILINESTRING ((60 -20, 60 120), (0 0, 0 0))"), 30, 6);
        // The polygon contains the whole area and has a square hole in the middle.
        areas->insertFeature("a1",
                             geometry("POLYGON ((-30 -30, 130 -30, 130 130, -30 130, -30 -30), "
                                      "(40 40, 40 60, 60 60, 60 40, 40 40))"),
                             20, 5);
        // An L whose arms are 5 and 10 wide, with a label of 8 x 3 that may be turned freely.
        free->insertFeature("f1", geometry("POLYGON ((70 10, 95 10, 95 30, 85 30, 85 15, 70 15, 70 10))"), 8,
                            3);
        const double area[4] = {0, 0, 100, 100};
        LabelsOwner result{m_engine->placeLabels(1000, area, nullptr, false)};
        // Just a lower bound, because the exact number may differ between the search methods.
        QVERIFY(result.labels->size() >= 4);
        QCOMPARE(labeltest::countOverlaps(*result.labels), 0);
        for (const auto& g : m_geometries)
            QCOMPARE(g->acquired, g->released);
        for (lbl::Layer* layer : m_engine->layers()) {
            // Goes over the features of all layers, so a fetch left open in any of them is found.
            for (lbl::Feature* f : layer->features())
                QCOMPARE(f->fetchCount(), 0);
        }
    }

    void noOverlapsOnRandomPoints_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<unsigned>("seed");
        for (int m = 0; m < 4; ++m) {
            // Two seeds give each method two different point sets. The seed is in the row's name,
            // so a failing set can be run again by itself.
            QTest::addRow("method %d, seed 1", m) << m << 1u;
            QTest::addRow("method %d, seed 2", m) << m << 2u;
        }
    }
    void noOverlapsOnRandomPoints()
    {
        QFETCH(int, method);
        QFETCH(unsigned, seed);
        m_engine->setSearchMethod(method);
        lbl::Layer* layer = pixelLayer("points");
        std::mt19937 random(seed);
        // The points keep at least 100 away from the edges of the run's area. A label of 30 x 7
        // therefore fits whole on every side, and no point is cut off.
        std::uniform_real_distribution<double> x(0, 792), y(0, 612);
        // 400 labels of 30 x 7 need 84000 square units, about 17 percent of the 792 x 612 field.
        // Clashes are frequent, but most can be avoided. The last check asks for more than 400 * 8
        // / 10 = 320 labels.
        const int count = 400;
        for (int i = 0; i < count; ++i) {
            const QString wkt = QString("POINT (%1 %2)").arg(x(random), 0, 'f', 6).arg(y(random), 0, 'f', 6);
            layer->insertFeature(QByteArray::number(i).constData(), geometry(wkt), 30, 7);
        }
        const double area[4] = {-100, -100, 900, 800};
        lbl::LabelStats* stats = nullptr;
        LabelsOwner result{m_engine->placeLabels(1000, area, &stats, false)};
        std::unique_ptr<lbl::LabelStats> ownedStats(stats);
        QCOMPARE(labeltest::countOverlaps(*result.labels), 0);
        // The statistics and the list must agree when unplaced labels are left out.
        QCOMPARE(static_cast<int>(result.labels->size()), stats->labelled);
        QCOMPARE(stats->parts, count);
        // A dense instance still gets most of its labels.
        QVERIFY2(stats->labelled > count * 8 / 10, qPrintable(QString::number(stats->labelled)));
    }

    // Random shapes of every kind under every layout and method, many of them cut by the area:
    // nothing crashes, no labels overlap, every borrowed geometry goes back.
    void randomShapesUnderEveryLayout_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("method");
        // Five layouts with four methods make 20 rows. Points, lines and polygons all get the same
        // layout, also where it was meant for another kind of shape.
        for (int layout = 0; layout < 5; ++layout) {
            for (int method = 0; method < 4; ++method)
                QTest::addRow("layout %d, method %d", layout, method) << layout << method;
        }
    }
    void randomShapesUnderEveryLayout()
    {
        QFETCH(int, layout);
        QFETCH(int, method);
        m_engine->setSearchMethod(method);
        lbl::Layer* points = pixelLayer("points", layout);
        lbl::Layer* lines = pixelLayer("lines", layout);
        lbl::Layer* polygons = pixelLayer("polygons", layout);
        // Each row has a seed of its own and keeps it from run to run: layout 3 with method 2
        // gives 32. As there are fewer than ten methods, no two rows share one.
        std::mt19937 random(static_cast<unsigned>(layout * 10 + method));
        // The range reaches 40 beyond the area of 0 to 200 on each side, so some shapes begin
        // outside.
        std::uniform_real_distribution<double> coordinate(-40, 240), unit(0, 1);
        for (int i = 0; i < 40; ++i) {
            const QByteArray id = QByteArray::number(i);
            const double cx = coordinate(random), cy = coordinate(random);
            points->insertFeature(id.constData(), geometry(QString("POINT (%1 %2)").arg(cx).arg(cy)), 15, 5);
            QStringList line;
            double x = cx, y = cy;
            // Lines have from 2 to 6 points, depending on i.
            for (int v = 0; v < 2 + i % 5; ++v) {
                line << QString("%1 %2").arg(x).arg(y);
                // Steps in x run from -36 to 84, so lines drift to the right but can double back.
                // In y they run from -60 to 60.
                x += (unit(random) - 0.3) * 120;
                y += (unit(random) - 0.5) * 120;
            }
            lines->insertFeature(id.constData(), geometry("LINESTRING (" + line.join(", ") + ")"), 25, 6);
            // Star-shaped rings: concave, some large enough to leave the area and come back.
            QStringList ring;
            // From 5 to 10 corners, spread evenly around the centre.
            const int corners = 5 + i % 6;
            for (int v = 0; v < corners; ++v) {
                const double a = v * 2 * 3.14159265358979 / corners;
                // Even corners lie 20 to 120 from the centre and odd ones 8 to 48. The outline
                // jumps in and out, which makes the rings concave.
                const double r = (v % 2 ? 0.4 : 1.0) * (20 + 100 * unit(random));
                ring << QString("%1 %2").arg(cx + r * std::cos(a)).arg(cy + r * std::sin(a));
            }
            // WKT rings have to end on the point they began with.
            ring << ring.first();
            polygons->insertFeature(id.constData(), geometry("POLYGON ((" + ring.join(", ") + "))"), 12, 4);
        }
        const double area[4] = {0, 0, 200, 200};
        StreamCapture out(std::cout);
        LabelsOwner result{m_engine->placeLabels(1000, area, nullptr, false)};
        // The loop below would prove nothing on an empty list.
        QVERIFY(!result.labels->empty());
        QCOMPARE(labeltest::countOverlaps(*result.labels), 0);
        for (const lbl::PlacedLabel* label : *result.labels) {
            // A label may stick out of the area, but at least one of its corners has to lie inside
            // or on the edge.
            bool seen = false;
            for (int k = 0; k < 4; ++k)
                seen = seen || (label->cornerX(k) >= 0 && label->cornerX(k) <= 200 &&
                                label->cornerY(k) >= 0 && label->cornerY(k) <= 200);
            QVERIFY(seen);
            // The upright rule for the finished labels: up to a quarter turn, or beyond three
            // quarters. The small tolerance covers rounding at exactly a quarter turn.
            QVERIFY(label->rotation() <= lbl::geom::Pi / 2 + 1e-12 ||
                    label->rotation() > 3 * lbl::geom::Pi / 2);
        }
        for (const auto& g : m_geometries)
            QCOMPARE(g->acquired, g->released);
        for (lbl::Layer* layer : m_engine->layers()) {
            for (lbl::Feature* f : layer->features())
                QCOMPARE(f->fetchCount(), 0);
        }
    }

    // A caller whose geometry is gone by the time of the run: that feature gets no label, the
    // others do, and every handle still goes back.
    void geometryGoneBeforeTheRun()
    {
        // Wraps a real geometry that can be switched off in the middle of a test, and counts what
        // the engine fetches and returns.
        class Vanishing : public lbl::LabelGeometry
        {
        public:
            explicit Vanishing(WktGeometry* inner) : m_inner(inner) {}
            GEOSGeometry* acquireGeometry() override
            {
                // Counts the call even when it yields null, and releaseGeometry does the same. The
                // counts match only if the engine also returns the null handles.
                ++acquired;
                return gone ? nullptr : m_inner->acquireGeometry();
            }
            void releaseGeometry(GEOSGeometry* g) override
            {
                ++released;
                // The inner geometry never gave out a null handle, so it must not get one back.
                if (g)
                    m_inner->releaseGeometry(g);
            }
            // Off at first, so that insertFeature still sees the real shape.
            bool gone = false;
            int acquired = 0;
            int released = 0;

        private:
            WktGeometry* m_inner;
        };
        lbl::Layer* layer = pixelLayer("mixed", 1);
        Vanishing line(geometry("LINESTRING (10 20, 90 20)"));
        Vanishing point(geometry("POINT (50 60)"));
        layer->insertFeature("line", &line, 20, 5);
        lbl::Layer* points = pixelLayer("points");
        points->insertFeature("point", &point, 20, 5);
        points->insertFeature("kept", geometry("POINT (20 80)"), 20, 5);
        // Has to come after the features were inserted: it is the run that should find the
        // geometry missing.
        line.gone = true;
        point.gone = true;
        const double area[4] = {0, 0, 100, 100};
        LabelsOwner result{m_engine->placeLabels(1000, area, nullptr, false)};
        QCOMPARE(result.labels->size(), std::size_t(1));
        // The feature kept shares its layer with a vanished one, so one failed fetch must not cost
        // the rest of the layer its labels.
        QCOMPARE(QString(result.labels->front()->featureId()), QString("kept"));
        QCOMPARE(line.acquired, line.released);
        QCOMPARE(point.acquired, point.released);
        // Rules out a balance of 0 and 0, which would also pass the checks above.
        QVERIFY(point.acquired > 1);
        // The two wrappers live on the stack and are gone before cleanup runs. The features that
        // point at them have to be removed here.
        m_engine->removeAllLayers();
    }

    void destructionReportsSecondsAndDeletesLayers()
    {
        lbl::Layer* layer = pixelLayer("points");
        layer->insertFeature("1", geometry("POINT (1 1)"), 10, 4);
        // Inserting the feature may already have added some time. Taking off the current value
        // first leaves exactly two seconds' worth of clock ticks, so the printed number is fixed.
        m_engine->addAccessTime(-m_engine->accessTime() + 2 * CLOCKS_PER_SEC);
        StreamCapture out(std::cout);
        // The engine is destroyed with a layer and a feature still in it, and while std::cout is
        // captured.
        m_engine.reset();
        QCOMPARE(QString::fromStdString(out.text()), QString("Acces/Concvert time: 2\n"));
        // cleanup calls a method on the engine without checking for null, so there must be one
        // again by the end of the test.
        m_engine = std::make_unique<lbl::LabelEngine>();
    }
};

QTEST_GUILESS_MAIN(TestLabelEngine)
#include "tst_labelengine.moc"
