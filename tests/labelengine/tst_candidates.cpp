// Label candidates: the eight positions around a point, positions along lines and inside
// polygons, the upright rule, the conflict test, obstacle penalties and the room around polygon
// labels.

#include "Candidates.h"
#include "ClearanceRays.h"
#include "Feature.h"
#include "GeomFunctions.h"
#include "LabelEngine.h"
#include "LabelPosition.h"
#include "Layer.h"
#include "PointSet.h"

#include "LabelTestHelpers.h"
#include "TestUtils.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

using lbl::LabelPosition;
using lbl::PointSet;

namespace {

// Takes the points in drawing order and hands the shape raw pointers into two local vectors. These
// vectors end with the function, so the helper works only with a PointSet that keeps coordinates
// of its own.
PointSet lineOf(std::initializer_list<QPointF> points, int kind = PointSet::Line)
{
    std::vector<double> x, y;
    for (const QPointF& p : points) {
        x.push_back(p.x());
        y.push_back(p.y());
    }
    return PointSet(static_cast<int>(x.size()), x.data(), y.data(), kind);
}

} // namespace

// QtTest pairs a slot with the slot of the same name plus _data and runs it once per table row.
// Most cases build candidates with a null feature, so they need no engine; insidePolygon is the
// one that sets up a layer.
class TestCandidates : public QObject
{
    Q_OBJECT

private slots:
    void aroundPoint_data()
    {
        // The place in the returned list, which runs counter-clockwise from the upper right.
        QTest::addColumn<int>("index");
        QTest::addColumn<QPointF>("corner0");
        // The place in order of cost, which differs from the list order. Upper right is cheapest,
        // then centred right, centred above, lower right, upper left, centred below, centred left
        // and lower left.
        QTest::addColumn<int>("rank");
        // A 10 x 4 label around (100, 50): corners first, then the centred sides.
        QTest::newRow("upper right") << 0 << QPointF(100, 50) << 0;
        // Centring shifts the label back by half its size: 100 - 10 / 2 = 95 here, and 50 - 4 / 2
        // = 48 for the two centred side positions.
        QTest::newRow("centred above") << 1 << QPointF(95, 50) << 2;
        QTest::newRow("upper left") << 2 << QPointF(90, 50) << 4;
        QTest::newRow("centred left") << 3 << QPointF(90, 48) << 6;
        QTest::newRow("lower left") << 4 << QPointF(90, 46) << 7;
        QTest::newRow("centred below") << 5 << QPointF(95, 46) << 5;
        QTest::newRow("lower right") << 6 << QPointF(100, 46) << 3;
        QTest::newRow("centred right") << 7 << QPointF(100, 48) << 1;
    }
    void aroundPoint()
    {
        QFETCH(int, index);
        QFETCH(QPointF, corner0);
        QFETCH(int, rank);
        const lbl::CandidateList candidates = lbl::Candidates::aroundPoint(nullptr, 100, 50, 10, 4, 0, 8);
        // QCOMPARE leaves the function on failure, so a short list is never indexed out of range
        // below.
        QCOMPARE(static_cast<int>(candidates.size()), 8);
        const LabelPosition& c = candidates[index];
        KPX_COMPARE_FUZZY(c.x[0], corner0.x(), 1e-9);
        KPX_COMPARE_FUZZY(c.y[0], corner0.y(), 1e-9);
        // Corner 2 lies diagonally opposite corner 0. At angle 0 the two together fix both the
        // place and the size of the rectangle.
        KPX_COMPARE_FUZZY(c.x[2], corner0.x() + 10, 1e-9);
        KPX_COMPARE_FUZZY(c.y[2], corner0.y() + 4, 1e-9);
        QCOMPARE(c.alpha, 0.0);
        // The seven steps between eight ranks share a spread of 0.002: rank 0 costs 0.0001, rank 1
        // about 0.000386 and rank 7 0.0021.
        KPX_COMPARE_FUZZY(c.cost, 0.0001 + rank * 0.002 / 7, 1e-12);
    }

    void singlePositionIsUpperRight()
    {
        // Asking for one position must give the cheapest of the eight, with the bare base cost and
        // no rank term. Corner 0 is the point itself, so exact comparison is possible.
        const lbl::CandidateList candidates = lbl::Candidates::aroundPoint(nullptr, 3, 4, 10, 4, 0, 1);
        QCOMPARE(static_cast<int>(candidates.size()), 1);
        QCOMPARE(candidates[0].x[0], 3.0);
        QCOMPARE(candidates[0].y[0], 4.0);
        QCOMPARE(candidates[0].cost, 0.0001);
    }

    void alongLine_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<bool>("bothSides");
        QTest::addColumn<QVector<QPointF>>("corners0");
        // One cost serves the whole row, because candidates on a straight line differ in place but
        // not in cost.
        QTest::addColumn<double>("cost");
        // A 30 x 10 label on a horizontal line from (0, 0).
        QTest::newRow("length 100, centred")
            << 100.0 << false
            << QVector<QPointF>{{0, -5}, {10, -5}, {20, -5}, {30, -5}, {40, -5}, {50, -5}, {60, -5}}
            << 0.0001;
        // The starts run from 0 to 100 - 30 = 60, the last one that keeps the label on the line.
        // At each start the label above comes first, with its bottom edge on the line, then the
        // one below, whose corner 0 is a full height down at -10. That makes 14 candidates.
        QVector<QPointF> both;
        for (int t = 0; t <= 60; t += 10)
            both << QPointF(t, 0) << QPointF(t, -10);
        QTest::newRow("length 100, both sides") << 100.0 << true << both << 0.0001;
        // No length is left to slide along, so there is a single start at 0, and it still has the
        // base cost.
        QTest::newRow("exactly as long as the label") << 30.0 << false << QVector<QPointF>{{0, -5}} << 0.0001;
        // The label overhangs by 30 - 20 = 10, split evenly, so it starts at -5. The cost grows
        // with the missing share of the width: (1 - 20 / 30) / 100 is about 0.0033.
        QTest::newRow("shorter than the label")
            << 20.0 << false << QVector<QPointF>{{-5, -5}} << (1 - 20.0 / 30) / 100;
    }
    void alongLine()
    {
        QFETCH(double, length);
        QFETCH(bool, bothSides);
        QFETCH(QVector<QPointF>, corners0);
        QFETCH(double, cost);
        const PointSet line = lineOf({{0, 0}, {length, 0}});
        const lbl::CandidateList candidates = lbl::Candidates::alongLine(nullptr, line, 30, 10, 0, bothSides);
        QCOMPARE(static_cast<int>(candidates.size()), corners0.size());
        for (int i = 0; i < corners0.size(); ++i) {
            KPX_COMPARE_FUZZY(candidates[i].x[0], corners0[i].x(), 1e-9);
            KPX_COMPARE_FUZZY(candidates[i].y[0], corners0[i].y(), 1e-9);
            QCOMPARE(candidates[i].alpha, 0.0);
            KPX_COMPARE_FUZZY(candidates[i].cost, cost, 1e-12);
        }
    }

    void lineGoingLeftIsTurnedUpright()
    {
        // The direction of this line is a half turn, which the upright rule brings back to 0.
        // Candidates still follow the line's own order, so the first one covers the stretch from x
        // = 100 down to x = 70.
        const PointSet line = lineOf({{100, 0}, {0, 0}});
        const lbl::CandidateList candidates = lbl::Candidates::alongLine(nullptr, line, 30, 10, 0, false);
        QCOMPARE(static_cast<int>(candidates.size()), 7);
        const LabelPosition& first = candidates[0];
        KPX_COMPARE_FUZZY(first.alpha, 0.0, 1e-9);
        // The rectangle from (70, -5) to (100, 5), read left to right.
        KPX_COMPARE_FUZZY(first.x[0], 70.0, 1e-9);
        // Before the turn corner 0 was the upper right one at (100, 5). The half turn swaps it
        // with corner 2, and the area covered stays the same.
        KPX_COMPARE_FUZZY(first.y[0], -5.0, 1e-9);
        KPX_COMPARE_FUZZY(first.x[2], 100.0, 1e-9);
        KPX_COMPARE_FUZZY(first.y[2], 5.0, 1e-9);
    }

    void bentLineCostsByChord()
    {
        // A right angle inside the label's span shortens the chord below 0.98 of the width.
        const PointSet line = lineOf({{0, 0}, {15, 0}, {15, 15}});
        // The line's length, 15 + 15, equals the label width, so exactly one candidate fits.
        const lbl::CandidateList candidates = lbl::Candidates::alongLine(nullptr, line, 30, 2, 0, false);
        QCOMPARE(static_cast<int>(candidates.size()), 1);
        // The label spans (0, 0) to (15, 15), a chord of about 21.21 or 0.707 of the width, which
        // gives a cost of about 0.0029. The label's angle is the direction of the same chord, 45
        // degrees.
        const double chord = std::hypot(15, 15);
        KPX_COMPARE_FUZZY(candidates[0].cost, (1 - chord / 30) / 100, 1e-12);
        KPX_COMPARE_FUZZY(candidates[0].alpha, lbl::geom::Pi / 4, 1e-9);
    }

    // Stored angles lie from 0 up to and including a quarter turn, or above three quarters and
    // below a full turn. Any other angle gets a half turn added, and the column turned marks those
    // rows.
    void angleIsNormalised_data()
    {
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("stored");
        QTest::addColumn<bool>("turned");
        const double pi = lbl::geom::Pi;
        QTest::newRow("zero") << 0.0 << 0.0 << false;
        QTest::newRow("quarter turn stays") << pi / 2 << pi / 2 << false;
        QTest::newRow("just past a quarter") << pi / 2 + 0.1 << 3 * pi / 2 + 0.1 << true;
        QTest::newRow("half turn") << pi << 0.0 << true;
        // The lower limit of the second range is excluded: exactly three quarters is turned to a
        // quarter, while a quarter turn itself stays.
        QTest::newRow("three quarters") << 3 * pi / 2 << pi / 2 << true;
        // Wrapping into one full turn comes before the upright check, so this ends at about 5.78
        // and needs no half turn.
        QTest::newRow("negative") << -0.5 << 2 * pi - 0.5 << false;
        QTest::newRow("more than a turn") << 2 * pi + 0.25 << 0.25 << false;
    }
    void angleIsNormalised()
    {
        QFETCH(double, alpha);
        QFETCH(double, stored);
        QFETCH(bool, turned);
        const LabelPosition c(0, 0, 0, 10, 4, alpha, 0, nullptr);
        KPX_COMPARE_FUZZY(c.alpha, stored, 1e-9);
        // A turned rectangle keeps its place: the old corner 2 becomes corner 0.
        const double cx = (c.x[0] + c.x[2]) / 2, cy = (c.y[0] + c.y[2]) / 2;
        // Half of the diagonal (10, 4) after rotation by the angle as given is the centre of the
        // unturned rectangle. For a half turn that is (-5, -2). Swapping opposite corners must not
        // move it.
        const double ox = (std::cos(alpha) * 10 - std::sin(alpha) * 4) / 2;
        const double oy = (std::sin(alpha) * 10 + std::cos(alpha) * 4) / 2;
        KPX_COMPARE_FUZZY(cx, ox, 1e-9);
        KPX_COMPARE_FUZZY(cy, oy, 1e-9);
        // The rectangle was built with corner 0 at the origin, so after a half turn the origin
        // must turn up as corner 2.
        if (turned) {
            KPX_COMPARE_FUZZY(c.x[2], 0.0, 1e-9);
            KPX_COMPARE_FUZZY(c.y[2], 0.0, 1e-9);
        }
    }

    // The rows describe the second label. The first one covers (0, 0) to (10, 4) and belongs to
    // part 1, and both have the same size.
    void conflicts_data()
    {
        QTest::addColumn<QPointF>("otherCorner");
        QTest::addColumn<double>("otherAlpha");
        QTest::addColumn<int>("otherPart");
        QTest::addColumn<bool>("conflict");
        // Touching is allowed: the shared edge at x = 10 has no area in common.
        QTest::newRow("sharing an edge") << QPointF(10, 0) << 0.0 << 2 << false;
        QTest::newRow("sharing a corner") << QPointF(10, 4) << 0.0 << 2 << false;
        QTest::newRow("overlapping") << QPointF(9, 3) << 0.0 << 2 << true;
        // The rectangles are those of the row above. Equal part indexes alone turn the answer to
        // false.
        QTest::newRow("overlapping, same part") << QPointF(9, 3) << 0.0 << 1 << false;
        QTest::newRow("apart") << QPointF(20, 0) << 0.0 << 2 << false;
        // Turned by a quarter, the width runs upwards and the height to the left, so this label
        // covers x from 1 to 5 and y from -5 to 5.
        QTest::newRow("turned across") << QPointF(5, -5) << lbl::geom::Pi / 2 << 2 << true;
        // The bounding boxes share x from about 9.17 to 10 and y from 3 to 4. The turned label's
        // near side lies on x + y = 15, though, and the first label's closest corner (10, 4)
        // reaches only 14.
        QTest::newRow("turned, boxes meet but not the rectangles")
            << QPointF(12, 3) << lbl::geom::Pi / 4 << 2 << false;
    }
    void conflicts()
    {
        QFETCH(QPointF, otherCorner);
        QFETCH(double, otherAlpha);
        QFETCH(int, otherPart);
        QFETCH(bool, conflict);
        LabelPosition a(0, 0, 0, 10, 4, 0, 0, nullptr);
        LabelPosition b(1, otherCorner.x(), otherCorner.y(), 10, 4, otherAlpha, 0, nullptr);
        a.partIndex = 1;
        b.partIndex = otherPart;
        // The relation must be symmetric, also when just one of the two labels is turned.
        QCOMPARE(a.conflictsWith(b), conflict);
        QCOMPARE(b.conflictsWith(a), conflict);
    }

    void obstaclePenalty_data()
    {
        QTest::addColumn<QVector<QPointF>>("obstacle");
        // Passed on as a plain number: the rows pair 3 with polygons, 1 with lines and 0 with
        // points.
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("penalty");
        QTest::newRow("polygon covering everything")
            << QVector<QPointF>{{-1, -1}, {11, -1}, {11, 5}, {-1, 5}} << 3 << 12.0;
        // The polygon covers x from 6 to 10, 40 percent of the label. The penalty is 3 and not 40
        // percent of 12, so it does not grow in proportion to the covered area.
        QTest::newRow("polygon under the right half")
            << QVector<QPointF>{{6, -1}, {11, -1}, {11, 5}, {6, 5}} << 3 << 3.0;
        QTest::newRow("polygon elsewhere") << QVector<QPointF>{{20, 20}, {30, 20}, {30, 30}} << 3 << 0.0;
        QTest::newRow("line through") << QVector<QPointF>{{-5, 2}, {15, 2}} << 1 << 1.0;
        QTest::newRow("line beside") << QVector<QPointF>{{-5, 6}, {15, 6}} << 1 << 0.0;
        QTest::newRow("point inside") << QVector<QPointF>{{5, 2}} << 0 << 2.0;
        QTest::newRow("point outside") << QVector<QPointF>{{15, 2}} << 0 << 0.0;
    }
    void obstaclePenalty()
    {
        QFETCH(QVector<QPointF>, obstacle);
        QFETCH(int, kind);
        QFETCH(double, penalty);
        std::vector<double> x, y;
        for (const QPointF& p : obstacle) {
            x.push_back(p.x());
            y.push_back(p.y());
        }
        const PointSet shape(static_cast<int>(x.size()), x.data(), y.data(), kind);
        const LabelPosition c(0, 0, 0, 10, 4, 0, 0, nullptr);
        QCOMPARE(c.obstaclePenalty(shape, 0), penalty);
    }

    void insidePolygon_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::newRow("horizontal") << true;
        QTest::newRow("free") << false;
    }
    void insidePolygon()
    {
        QFETCH(bool, horizontal);
        // A long strip turned by 30 degrees: a free label follows it, a horizontal one does not.
        const double a = lbl::geom::Pi / 6;
        std::vector<double> x, y;
        QStringList wkt;
        // The strip before the turn, 100 long and 10 wide, with its first corner at the origin as
        // the centre of rotation.
        const double cs[4][2] = {{0, 0}, {100, 0}, {100, 10}, {0, 10}};
        for (const auto& c : cs) {
            x.push_back(c[0] * std::cos(a) - c[1] * std::sin(a));
            y.push_back(c[0] * std::sin(a) + c[1] * std::cos(a));
            // Seventeen significant digits let a double survive the trip through text, so the WKT
            // ring and the shape have the same corners.
            wkt << QString("%1 %2").arg(x.back(), 0, 'g', 17).arg(y.back(), 0, 'g', 17);
        }
        // WKT needs a closed ring, while the PointSet above the engine takes the four corners
        // without a repeat.
        wkt << wkt.first();
        PointSet shape(4, x.data(), y.data(), PointSet::Polygon);
        lbl::LabelEngine engine;
        labeltest::WktGeometry strip(("POLYGON ((" + wkt.join(", ") + "))").toUtf8().constData());
        lbl::Layer* layer = engine.createLayer("strips", -1, -1, horizontal ? 2 : 3, 0, 1, false, true, true);
        layer->insertFeature("s", &strip, 20, 5);
        lbl::Feature* feature = layer->features().front();
        const lbl::CandidateList candidates =
            lbl::Candidates::insidePolygon(feature, shape, 20, 5, horizontal, 20, 5);
        // Without this check an empty list would pass the loop below untested.
        QVERIFY(!candidates.empty());
        for (const auto& cand : candidates) {
            const lbl::LabelPosition* c = &cand;
            QCOMPARE(c->feature, feature);
            QCOMPARE(c->cost, 0.0001);
            KPX_COMPARE_FUZZY(c->alpha, horizontal ? 0.0 : a, 1e-9);
            double cx, cy;
            c->centre(&cx, &cy);
            double nx, ny;
            // nearestPoint gives a squared distance, so 1e-12 means within 1e-6 of an edge. A
            // centre that close counts as inside, because rounding could tip the polygon test
            // either way.
            const bool onBoundary = lbl::geom::nearestPoint(shape, cx, cy, &nx, &ny) < 1e-12;
            QVERIFY2(onBoundary || lbl::geom::pointInPolygon(4, x.data(), y.data(), cx, cy),
                     qPrintable(QString("%1 %2").arg(cx).arg(cy)));
        }
        // The layer's feature refers to the strip, which is destroyed before the engine as locals
        // go in reverse order. The layers therefore have to go while the strip is still alive.
        engine.removeAllLayers();
    }

    // Eight rays from (50, 50) measure the room around a label: the nearest hit per ray, a lone
    // point lowering the two rays either side of it, and a shape that no ray meets reached
    // through its nearest point.
    void clearanceRays()
    {
        const double sx[4] = {0, 100, 100, 0}, sy[4] = {0, 0, 100, 100};
        const PointSet square(4, sx, sy, PointSet::Polygon);
        lbl::ClearanceRays inSquare(50, 50, 0, 1000);
        inSquare.feed(square);
        for (int ray = 0; ray < 8; ++ray) {
            QVERIFY(inSquare.hit(ray));
            // Even rays meet a side at distance 50, squared 2500. Odd rays run into the corners,
            // where the squared distance is 5000.
            KPX_COMPARE_FUZZY(inSquare.squaredDistance(ray), ray % 2 ? 5000.0 : 2500.0, 1e-6);
        }
        // The value is a product of four factors, one per pair of opposite rays. Half the label's
        // extent along the ray is taken off the squared distance: 2500 - 5 sideways, 2500 - 2
        // upwards and 5000 - 7.07 on the diagonals. The product is huge, so the test compares a
        // ratio with 1.
        const double diagonal = 5000 - 5 / std::cos(lbl::geom::Pi / 4);
        KPX_COMPARE_FUZZY(inSquare.value(10, 4) / (2495.0 * 2498.0 * diagonal * diagonal), 1.0, 1e-12);

        lbl::ClearanceRays byPoint(50, 50, 0, 1000);
        // Seen from the centre the point is at (10, 5), between ray 0 and the 45 degree ray 1. Its
        // projections count, not its distance: 10 squared is 100, and (15 / sqrt 2) squared is
        // 112.5.
        byPoint.feedPoint(60, 55);
        KPX_COMPARE_FUZZY(byPoint.squaredDistance(0), 100.0, 1e-9);
        KPX_COMPARE_FUZZY(byPoint.squaredDistance(1), 112.5, 1e-9);
        for (int ray = 2; ray < 8; ++ray)
            QVERIFY(!byPoint.hit(ray));
        // Rays never hit count 0.1 each.
        KPX_COMPARE_FUZZY(byPoint.value(10, 4), 1e-4, 1e-12);

        // Relative to the centre the segment spans (10, 2) to (10, 6) and slips between rays 0 and
        // 1. Its nearest point (10, 2) is then projected like a lone point: 100 on ray 0 and (12 /
        // sqrt 2) squared = 72 on ray 1.
        const double lx[2] = {60, 60}, ly[2] = {52, 56};
        const PointSet between(2, lx, ly, PointSet::Line);
        lbl::ClearanceRays aside(50, 50, 0, 1000);
        aside.feed(between);
        KPX_COMPARE_FUZZY(aside.squaredDistance(0), 100.0, 1e-9);
        KPX_COMPARE_FUZZY(aside.squaredDistance(1), 72.0, 1e-9);
        QVERIFY(!aside.hit(2));
    }
};

// Runs without a GUI application object. The moc include after it is needed because a Q_OBJECT
// class is defined in a source file.
QTEST_GUILESS_MAIN(TestCandidates)
#include "tst_candidates.moc"
