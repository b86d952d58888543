// Planar routines of the label engine: hull, minimum box, interior point, clipping, splitting.

#include "GeomFunctions.h"
#include "LabelEngine.h"
#include "PointSet.h"

#include "TestUtils.h"

#include <QtTest>

#include <cmath>

using lbl::PointSet;
using Coords = QVector<QPointF>;
// Lets the test tables carry point lists, since QtTest keeps column values by their meta type.
Q_DECLARE_METATYPE(Coords)

namespace {

// Rings are given without repeating the first point; for the polygon kind the closing edge is
// implied.
PointSet shapeOf(const Coords& points, int kind)
{
    std::vector<double> x, y;
    for (const QPointF& p : points) {
        x.push_back(p.x());
        y.push_back(p.y());
    }
    return PointSet(static_cast<int>(x.size()), x.data(), y.data(), kind);
}

// Turns a shape back into a point list, so that a whole clipped piece can be compared in one step,
// including the order of its points.
Coords coordsOf(const PointSet& shape)
{
    Coords out;
    for (int i = 0; i < shape.nbPoints; ++i)
        out.append(QPointF(shape.x[i], shape.y[i]));
    return out;
}

// Shoelace sum with a sign: positive for counter-clockwise rings, negative for clockwise ones. j
// trails i and starts at the last point, which brings in the closing edge. The square from (0, 0)
// to (10, 10) adds up to 200, halved to 100.
double ringArea(const PointSet& ring)
{
    double twice = 0;
    for (int i = 0, j = ring.nbPoints - 1; i < ring.nbPoints; j = i++)
        twice += ring.x[j] * ring.y[i] - ring.x[i] * ring.y[j];
    return twice / 2;
}

// Both lower bounds come first, then both upper bounds.
const double Area[4] = {0, 0, 10, 10};

} // namespace

class TestGeomFunctions : public QObject
{
    Q_OBJECT

    lbl::LabelEngine m_engine; // keeps GEOS initialised for the polygon clipping

private slots:
    void convexHull_data()
    {
        QTest::addColumn<Coords>("points");
        // The expected hull is a list of indexes into the points, not of coordinates.
        QTest::addColumn<QVector<int>>("hull");
        // Point 2 lies on the edge between points 0 and 1, so it adds nothing to the outline.
        QTest::newRow("collinear point on the bottom edge is dropped")
            << Coords{{0, 0}, {2, 0}, {1, 0}, {2, 2}, {0, 2}} << QVector<int>{0, 1, 3, 4};
        // This triangle runs clockwise and stays so, whereas the hulls in the other rows come out
        // counter-clockwise. Code that relies on the orientation must allow for this case.
        QTest::newRow("three points are kept as given")
            << Coords{{0, 0}, {0, 2}, {2, 0}} << QVector<int>{0, 1, 2};
        // Point 3 has the smallest y and becomes the start. From there the hull goes round through
        // (4, 1), (3, 3) and (0, 3), and point 0 lies inside.
        QTest::newRow("inner point dropped, lowest first")
            << Coords{{2, 1}, {3, 3}, {0, 3}, {2, -1}, {4, 1}} << QVector<int>{3, 4, 1, 2};
        // The tip of the notch at (5, 2) is index 3, the one that is missing.
        QTest::newRow("concave ring")
            << Coords{{0, 0}, {10, 0}, {10, 10}, {5, 2}, {0, 10}} << QVector<int>{0, 1, 2, 4};
    }
    void convexHull()
    {
        QFETCH(Coords, points);
        QFETCH(QVector<int>, hull);
        PointSet shape = shapeOf(points, PointSet::Polygon);
        const std::vector<int> got = lbl::geom::convexHull(shape.nbPoints, shape.x.data(), shape.y.data());
        QCOMPARE(QVector<int>(got.begin(), got.end()), hull);
    }

    void minimumAreaBoxOfTurnedSquare()
    {
        const double a = lbl::geom::Pi / 6;
        Coords square;
        const double cs[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
        for (const auto& c : cs)
            square.append(
                QPointF(c[0] * std::cos(a) - c[1] * std::sin(a), c[0] * std::sin(a) + c[1] * std::cos(a)));
        PointSet shape = shapeOf(square, PointSet::Polygon);
        // Both box tests compute the hull before they ask for the box; keep that order.
        shape.computeHull();
        const lbl::geom::OrientedBox box = lbl::geom::minimumAreaBox(shape);
        // A square fits its box equally well at 30, 120, 210 and 300 degrees, and the first of
        // these is expected.
        KPX_COMPARE_FUZZY(box.angle, a, 1e-9);
        KPX_COMPARE_FUZZY(box.length, 4.0, 1e-9);
        KPX_COMPARE_FUZZY(box.width, 4.0, 1e-9);
        // The corners are the square's own.
        for (int i = 0; i < 4; ++i) {
            // Which corner the box lists first is left open, so each one may match any corner of
            // the square. The tolerance absorbs the rounding of the rotation.
            bool matched = false;
            for (const QPointF& p : square)
                matched =
                    matched || (std::fabs(p.x() - box.x[i]) < 1e-9 && std::fabs(p.y() - box.y[i]) < 1e-9);
            QVERIFY2(matched, qPrintable(QString("corner %1").arg(i)));
        }
    }

    void minimumAreaBoxKeepsFirstOfEqualAreas()
    {
        // An axis-aligned square is as small at 0 as at any later right angle.
        PointSet shape = shapeOf({{0, 0}, {3, 0}, {3, 3}, {0, 3}}, PointSet::Polygon);
        shape.computeHull();
        // All four right angles give an area of 9. A later box must be strictly smaller to replace
        // an earlier one, so the angle stays at exactly 0.
        QCOMPARE(lbl::geom::minimumAreaBox(shape).angle, 0.0);
    }

    void interiorPointOfLShape()
    {
        // The grid is not restricted to the polygon: the farthest grid point from the edges lies
        // in the L's empty corner.
        PointSet shape = shapeOf({{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}}, PointSet::Polygon);
        // The start values lie outside the shape, so outputs that were never written would show.
        double x = -1, y = -1;
        QVERIFY(lbl::geom::interiorPoint(shape, &x, &y));
        // From (9, 9) the nearest edges are 7 away, while a point inside the arms, which are 2
        // wide, gets little more than 1. A true result therefore does not promise a point inside
        // the polygon.
        QCOMPARE(x, 9.0);
        QCOMPARE(y, 9.0);
    }

    void interiorPointOfFlatPartIsRefused_data()
    {
        QTest::addColumn<Coords>("points");
        // The three points share one y, so the extent in that direction is zero and no grid can be
        // laid over it. The next row does the same for x, and a single point lacks both.
        QTest::newRow("no height") << Coords{{0, 0}, {5, 0}, {10, 0}};
        QTest::newRow("no width") << Coords{{3, 0}, {3, 5}, {3, 9}};
        QTest::newRow("one point") << Coords{{3, 3}};
    }
    void interiorPointOfFlatPartIsRefused()
    {
        QFETCH(Coords, points);
        PointSet shape = shapeOf(points, PointSet::Polygon);
        // Left unset on purpose of the check: a refusal is reported by the return value alone, and
        // the outputs are not read.
        double x, y;
        QVERIFY(!lbl::geom::interiorPoint(shape, &x, &y));
    }

    void nearestPoint()
    {
        PointSet line = shapeOf({{0, 0}, {10, 0}, {10, 10}}, PointSet::Line);
        double nx, ny;
        // The result is the squared distance, 3 * 3 = 9, and the nearest point comes back through
        // the two pointers.
        QCOMPARE(lbl::geom::nearestPoint(line, 5, 3, &nx, &ny), 9.0);
        QCOMPARE(QPointF(nx, ny), QPointF(5, 0));
        // Open line: the closing edge does not count; as a ring it does.
        QCOMPARE(lbl::geom::nearestPoint(line, 2, 3, &nx, &ny), 9.0);
        PointSet ring = shapeOf({{0, 0}, {10, 0}, {10, 10}}, PointSet::Polygon);
        // The closing edge from (10, 10) to (0, 0) is the line y = x. The point (2, 3) is 1 / sqrt
        // 2 away from it, squared 0.5, which beats the 9 to the bottom edge.
        KPX_COMPARE_FUZZY(lbl::geom::nearestPoint(ring, 2, 3, &nx, &ny), 0.5, 1e-12);
    }

    void positionCodes_data()
    {
        QTest::addColumn<QPointF>("point");
        // Inside is -1, and the edges count counter-clockwise from 10 at the bottom to 13 on the
        // left.
        QTest::addColumn<int>("code");
        QTest::newRow("inside") << QPointF(5, 5) << -1;
        QTest::newRow("bottom edge") << QPointF(5, 0) << 10;
        QTest::newRow("right edge") << QPointF(10, 5) << 11;
        QTest::newRow("top edge") << QPointF(5, 10) << 12;
        QTest::newRow("left edge") << QPointF(0, 5) << 13;
        // The point lies on the right and the top edge at once. It gets a code of its own instead
        // of 11 or 12.
        QTest::newRow("corner") << QPointF(10, 10) << 15;
        QTest::newRow("outside") << QPointF(-1, 5) << 1;
    }
    void positionCodes()
    {
        QFETCH(QPointF, point);
        QFETCH(int, code);
        QCOMPARE(lbl::geom::positionCode(point.x(), point.y(), Area), code);
    }

    void pointInPolygon()
    {
        PointSet ring = shapeOf({{0, 0}, {10, 0}, {10, 10}, {5, 2}, {0, 10}}, PointSet::Polygon);
        QVERIFY(lbl::geom::pointInPolygon(ring.nbPoints, ring.x.data(), ring.y.data(), 1, 1));
        // At y = 8 the notch is open from x = 1.25 to x = 8.75, so (5, 8) is outside although it
        // lies within the hull.
        QVERIFY(!lbl::geom::pointInPolygon(ring.nbPoints, ring.x.data(), ring.y.data(), 5, 8));
        QVERIFY(!lbl::geom::pointInPolygon(ring.nbPoints, ring.x.data(), ring.y.data(), 11, 1));
    }

    void clipLine_data()
    {
        QTest::addColumn<Coords>("line");
        // Pieces keep the direction of the line, which is why the same crossing appears both ways
        // round.
        QTest::addColumn<QVector<Coords>>("pieces");
        QTest::newRow("left to right") << Coords{{-5, 5}, {15, 5}} << QVector<Coords>{{{0, 5}, {10, 5}}};
        QTest::newRow("right to left") << Coords{{15, 5}, {-5, 5}} << QVector<Coords>{{{10, 5}, {0, 5}}};
        QTest::newRow("top to bottom") << Coords{{5, 15}, {5, -5}} << QVector<Coords>{{{5, 10}, {5, 0}}};
        QTest::newRow("bottom to top") << Coords{{5, -5}, {5, 15}} << QVector<Coords>{{{5, 0}, {5, 10}}};
        // The line enters and leaves exactly through corners, where two edges meet, and must still
        // yield one piece with two points.
        QTest::newRow("diagonal down-left")
            << Coords{{15, 15}, {-5, -5}} << QVector<Coords>{{{10, 10}, {0, 0}}};
        QTest::newRow("outside to inside") << Coords{{-5, 5}, {5, 5}} << QVector<Coords>{{{0, 5}, {5, 5}}};
        // The piece keeps the vertices (2, 2) and (5, 5) and ends at the crossing (5, 10) in place
        // of the outer vertex.
        QTest::newRow("inside to outside keeps vertices")
            << Coords{{2, 2}, {5, 5}, {5, 15}} << QVector<Coords>{{{2, 2}, {5, 5}, {5, 10}}};
        // The line bends round the upper left corner of the area. The result is an empty list, not
        // a list with an empty piece.
        QTest::newRow("stays outside") << Coords{{-5, -5}, {-5, 20}, {20, 20}} << QVector<Coords>{};
        // It leaves at (10, 5) and returns at (10, 7). The stretch outside is not bridged, and the
        // two pieces follow in the order of the line.
        QTest::newRow("leaves and comes back") << Coords{{2, 5}, {15, 5}, {15, 7}, {3, 7}}
                                               << QVector<Coords>{{{2, 5}, {10, 5}}, {{10, 7}, {3, 7}}};
    }
    void clipLine()
    {
        QFETCH(Coords, line);
        QFETCH(QVector<Coords>, pieces);
        const auto got = lbl::geom::clipLine(shapeOf(line, PointSet::Line), Area);
        QCOMPARE(static_cast<int>(got.size()), pieces.size());
        for (int i = 0; i < pieces.size(); ++i) {
            // QCOMPARE wants both sides of the same type, hence the cast of the enumerator to int.
            QCOMPARE(got[i]->kind, static_cast<int>(PointSet::Line));
            QCOMPARE(coordsOf(*got[i]), pieces[i]);
        }
    }

    void clipPolygon_data()
    {
        QTest::addColumn<Coords>("ring");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<double>("area");
        // No vertex and no edge of the ring lies within the area, so the piece is the area itself.
        QTest::newRow("contains the area") << Coords{{-5, -5}, {20, -5}, {20, 20}, {-5, 20}} << 1 << 100.0;
        QTest::newRow("outside") << Coords{{20, 20}, {30, 20}, {30, 30}, {20, 30}} << 0 << 0.0;
        // An L of width 4 along the left and bottom sides, 1 away from the area. The bounding
        // boxes overlap, but nothing is left after clipping.
        QTest::newRow("wraps a corner without touching")
            << Coords{{-5, -5}, {20, -5}, {20, -1}, {-1, -1}, {-1, 20}, {-5, 20}} << 0 << 0.0;
        QTest::newRow("overlaps a quarter") << Coords{{5, 5}, {15, 5}, {15, 15}, {5, 15}} << 1 << 25.0;
        // Again no vertex lies inside; just the two long edges cross. What remains is 2 wide and
        // 10 high.
        QTest::newRow("crosses from top to bottom")
            << Coords{{4, -5}, {6, -5}, {6, 15}, {4, 15}} << 1 << 20.0;
        QTest::newRow("clockwise ring comes out counter-clockwise")
            << Coords{{5, 5}, {5, 15}, {15, 15}, {15, 5}} << 1 << 25.0;
        // The legs are cut at y = 10 and the bridge above them from 12 to 14 falls away. Two
        // pieces of 2 * 8 = 16 remain.
        QTest::newRow("U leaving the area and coming back: two pieces")
            << Coords{{2, 2}, {4, 2}, {4, 12}, {6, 12}, {6, 2}, {8, 2}, {8, 14}, {2, 14}} << 2 << 32.0;
    }
    void clipPolygon()
    {
        QFETCH(Coords, ring);
        QFETCH(int, pieces);
        QFETCH(double, area);
        const auto got = lbl::geom::clipPolygon(shapeOf(ring, PointSet::Polygon), Area);
        QCOMPARE(static_cast<int>(got.size()), pieces);
        double total = 0;
        for (const auto& piece : got) {
            QCOMPARE(piece->kind, static_cast<int>(PointSet::Polygon));
            // A positive signed area also proves that the piece runs counter-clockwise, whatever
            // the input did.
            QVERIFY(ringArea(*piece) > 0);
            QVERIFY(piece->xmin >= 0 && piece->xmax <= 10 && piece->ymin >= 0 && piece->ymax <= 10);
            total += ringArea(*piece);
        }
        KPX_COMPARE_FUZZY(total, area, 1e-9);
    }

    void splitPolygon_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<int>("pieces");
        // The notch is 2 wide at the top and 8 deep, an area of 8. A label of area 2 is smaller
        // than that, while the one of area 50 in the next row is larger.
        QTest::newRow("notch larger than the label: split") << 2.0 << 1.0 << 2;
        QTest::newRow("label larger than the notch: whole") << 10.0 << 5.0 << 1;
    }
    void splitPolygon()
    {
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(int, pieces);
        // A square of side 10 with a notch from the top down to (5, 2): a triangle of area 40.
        PointSet shape =
            shapeOf({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {5, 2}, {4, 10}, {0, 10}}, PointSet::Polygon);
        const auto got = lbl::geom::splitPolygon(shape, w, h);
        QCOMPARE(static_cast<int>(got.size()), pieces);
        double total = 0;
        for (const auto& piece : got)
            total += ringArea(*piece);
        // The split must neither lose nor double any area: with the notch of 8 cut out of 100,
        // both rows have to add up to 92.
        KPX_COMPARE_FUZZY(total, ringArea(shape), 1e-9);
    }

    void edgeCrossing_data()
    {
        // The edges tested are P1 to P2 and Q1 to Q2. P3 and Q3 are the vertices that follow, and
        // they decide the case where the edges meet at their ends.
        QTest::addColumn<Coords>("points"); // P1 P2 P3 Q1 Q2 Q3
        QTest::addColumn<bool>("crosses");
        QTest::newRow("proper crossing") << Coords{{0, 0}, {2, 2}, {2, 3}, {2, 0}, {0, 2}, {-1, 2}} << true;
        QTest::newRow("apart") << Coords{{0, 0}, {1, 0}, {1, 1}, {0, 2}, {1, 2}, {1, 3}} << false;
        // Q1 lies in the middle of P1 to P2. A touch at the start of an edge does not count as a
        // crossing.
        QTest::newRow("touching at the other edge's start")
            << Coords{{0, 0}, {2, 0}, {2, 1}, {1, 0}, {1, 2}, {0, 2}} << false;
        // Both edges end at (1, 1). One path comes from below and goes back down, the other stays
        // above, so they touch without changing sides.
        QTest::newRow("vertex touch, corners apart")
            << Coords{{0, 0}, {1, 1}, {2, 0}, {0, 2}, {1, 1}, {2, 2}} << false;
        // The same meeting point, but here the first path runs straight on from (0, 0) to (2, 2)
        // and the second from (0, 2) to (2, 0). Each passes to the other side, which makes it a
        // crossing.
        QTest::newRow("vertex touch, corners interleaved")
            << Coords{{0, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}, {2, 0}} << true;
    }
    void edgeCrossing()
    {
        QFETCH(Coords, points);
        QFETCH(bool, crosses);
        const auto& p = points;
        QCOMPARE(lbl::geom::edgesCross(p[0].x(), p[0].y(), p[1].x(), p[1].y(), p[2].x(), p[2].y(), p[3].x(),
                                       p[3].y(), p[4].x(), p[4].y(), p[5].x(), p[5].y()),
                 crosses);
    }

    void heapSortOrders()
    {
        std::vector<int> values{5, 1, 4, 1, 3, 9, 2};
        // The predicate says whether a belongs after b, the reverse of what std::sort expects:
        // greater-than gives ascending order. Equal values must survive, so the two ones both
        // stay.
        lbl::geom::heapSort(values, [](int a, int b) { return a > b; });
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(values, (std::vector<int>{1, 1, 2, 3, 4, 5, 9}));
        // The input is now already sorted, the opposite way round to what is asked for.
        lbl::geom::heapSort(values, [](int a, int b) { return a < b; });
        QCOMPARE(values, (std::vector<int>{9, 5, 4, 3, 2, 1, 1}));
    }
};

QTEST_GUILESS_MAIN(TestGeomFunctions)
#include "tst_geomfunctions.moc"
