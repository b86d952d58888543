// Geometry text helpers: point and rectangle values, GeoJSON MultiLineString readers and writers,
// projection of points and lines, and the degrees-minutes-seconds format.

#include "GPoint3d.h"
#include "GRect2d.h"
#include "GeometryText.h"
#include "Proj.h"
#include "TestUtils.h"

#include <QtTest>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <geos/geom/Geometry.h>
#include <geos/geom/GeometryFactory.h>
#include <thread>
#include <vector>

using Points = QVector<GPoint3d>;

// The declarations let a QVariant hold these types, which addColumn and QFETCH need to carry a
// point or rectangle from a data row to its test. The Points lists work as columns too, because Qt
// registers a QVector once its element type is declared.
Q_DECLARE_METATYPE(GPoint3d)
Q_DECLARE_METATYPE(GRect2d)

namespace QTest {
// QCOMPARE calls this to print a point when a comparison fails. Seventeen significant digits are
// enough to tell any two different doubles apart, so two points that compare unequal never print
// alike. The test library frees the text with delete[], hence qstrdup.
template <> char* toString(const GPoint3d& p)
{
    return qstrdup(
        qPrintable(QString("(%1, %2, %3)").arg(p.x, 0, 'g', 17).arg(p.y, 0, 'g', 17).arg(p.z, 0, 'g', 17)));
}
template <> char* toString(const GRect2d& r)
{
    // The bounds are written in arg's default format of six significant digits, so two rectangles
    // that differ only further down print alike even though operator== tells them apart.
    return qstrdup(qPrintable(QString("[%1, %2 .. %3, %4]").arg(r.xmin).arg(r.ymin).arg(r.xmax).arg(r.ymax)));
}
} // namespace QTest

// QCOMPARE needs this operator. The match is exact and includes z, so a reader that leaves an old
// z behind is noticed. Negative and positive zero count as equal, and a NaN coordinate equals
// nothing.
static bool operator==(const GPoint3d& a, const GPoint3d& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
static bool operator==(const GRect2d& a, const GRect2d& b)
{
    return a.xmin == b.xmin && a.ymin == b.ymin && a.xmax == b.xmax && a.ymax == b.ymax;
}

// How many WKT readings have switched the process's numeric locale to "C" and not yet back, and the
// most there ever were: the readers' calls of setlocale pass through here on their way to the C
// library.
static std::atomic<int> g_numericSwitched{0};
static std::atomic<int> g_numericMostSwitched{0};

// With C linkage and the library's own signature, this definition in the test program is found
// ahead of the C library's when calls are bound dynamically. It only counts changes of the numeric
// category and then forwards the call unchanged.
extern "C" char* setlocale(int category, const char* locale)
{
    using Setlocale = char* (*)(int, const char*);
    // RTLD_NEXT looks for the symbol after this definition in the search order; a plain lookup
    // could find this function again and recurse without end. The static is initialised once, even
    // when several threads arrive together.
    static const auto next = reinterpret_cast<Setlocale>(dlsym(RTLD_NEXT, "setlocale"));
    // A null locale only asks for the current name and changes nothing, so it is not counted.
    if (category == LC_NUMERIC && locale) {
        // Only the name "C" counts as a switch in; any other name counts as the way back. If the
        // locale being restored were itself "C", both halves of a reading would count up, which is
        // why the thread test first sets a different one.
        if (std::strcmp(locale, "C") == 0) {
            const int now = ++g_numericSwitched;
            // Raises the peak without a lock. With now at 1 and the peak at 0, the first exchange
            // stores 1 but leaves most at 0, so the loop runs again; that exchange fails, loads 1
            // into most, and 1 > 1 ends the loop. If another thread has stored a higher peak, the
            // failed exchange loads that and the loop ends too.
            for (int most = g_numericMostSwitched; now > most;)
                g_numericMostSwitched.compare_exchange_weak(most, now);
        } else {
            --g_numericSwitched;
        }
    }
    return next(category, locale);
}

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data fills a
// table, and the slot of the same name without the ending then runs once for each row; a slot
// without a table runs once.
class TestGeometryText : public QObject
{
    Q_OBJECT

private slots:
    void pointToGeoJson_data();
    void pointToGeoJson();
    void pointFromText_data();
    void pointFromText();
    void pointValue();
    void multilinestring_data();
    void multilinestring();
    void parseErrorsAreLogged();
    void wktNesting_data();
    void wktNesting();
    void wktReadFromManyThreads();
    void wktWithProjection();
    void wktProjectionFailureKeepsOutput();
    void polylineToGeoJson_data();
    void polylineToGeoJson();
    void projectPointKeepsPointOnFailure();
    void dms_data();
    void dms();
};

void TestGeometryText::pointToGeoJson_data()
{
    QTest::addColumn<GPoint3d>("point");
    QTest::addColumn<QString>("expected");

    // The point has z = 9, but the expected text holds two coordinates only.
    QTest::newRow("z not written") << GPoint3d(1475303.5, 5183527.25, 9)
                                   << "{\"type\":\"Point\",\"coordinates\":[1475303.500000,5183527.250000]}";
    // The second value rounds to zero at six decimals yet keeps its sign, so the text is -0.000000
    // and not 0.000000.
    QTest::newRow("negative, rounded to six decimals")
        << GPoint3d(-12.3456789, -0.0000004, 0)
        << "{\"type\":\"Point\",\"coordinates\":[-12.345679,-0.000000]}";
    QTest::newRow("large, no grouping or exponent")
        << GPoint3d(20037508.342789244, 1e7, 0)
        << "{\"type\":\"Point\",\"coordinates\":[20037508.342789,10000000.000000]}";
}

void TestGeometryText::pointToGeoJson()
{
    QFETCH(GPoint3d, point);
    QFETCH(QString, expected);
    QCOMPARE(point.toGeoJson(), expected);
}

void TestGeometryText::pointFromText_data()
{
    // Selects the reader: true for fromWktPoint, false for fromGeoJsonPoint.
    QTest::addColumn<bool>("wkt");
    QTest::addColumn<QString>("text");
    QTest::addColumn<GPoint3d>("expected"); // starting from (7, 8, 9)

    // Must equal the point that pointFromText starts from, since rows expecting it check that the
    // reader wrote nothing.
    const GPoint3d unchanged(7, 8, 9);
    // Two coordinates set z to 0; the starting 9 must not survive.
    QTest::newRow("geojson 2d") << false << "{\"type\":\"Point\",\"coordinates\":[10.5,20.25]}"
                                << GPoint3d(10.5, 20.25, 0);
    QTest::newRow("geojson 3d") << false << "{\"type\":\"Point\",\"coordinates\":[1,2,3]}"
                                << GPoint3d(1, 2, 3);
    // The reader needs only the bracketed part, not a whole GeoJSON object, and accepts blanks
    // around the numbers: 1e3 gives 1000.
    QTest::newRow("geojson blanks and exponent") << false << "[ 1e3 , -2.5 ]" << GPoint3d(1000, -2.5, 0);
    // A part that is not a number becomes 0 and the rest is still read. Only missing brackets or
    // too few parts leave the point alone, as the next rows show.
    QTest::newRow("geojson not a number reads 0") << false << "[abc,4]" << GPoint3d(0, 4, 0);
    QTest::newRow("geojson no brackets") << false << "abc" << unchanged;
    QTest::newRow("geojson one part") << false << "[5]" << unchanged;
    QTest::newRow("geojson brackets reversed") << false << "]1,2[" << unchanged;
    QTest::newRow("wkt 2d") << true << "POINT (10 20)" << GPoint3d(10, 20, 0);
    QTest::newRow("wkt 3d") << true << "POINT Z (10 20 5)" << GPoint3d(10, 20, 5);
    QTest::newRow("wkt a run of blanks is one separator") << true << "POINT (10  20)" << GPoint3d(10, 20, 0);
    // Tabs, carriage returns and line feeds separate like blanks, and those next to the
    // parentheses add no empty parts, so exactly three numbers are read.
    QTest::newRow("wkt tabs, line breaks and blanks at the ends")
        << true << "POINT Z (\t10.5\r\n-20.5\t 7 )" << GPoint3d(10.5, -20.5, 7);
    QTest::newRow("wkt not a number reads 0") << true << "POINT (abc 4)" << GPoint3d(0, 4, 0);
    QTest::newRow("wkt no parentheses") << true << "POINT EMPTY" << unchanged;
    QTest::newRow("wkt one part") << true << "POINT (10)" << unchanged;
}

void TestGeometryText::pointFromText()
{
    QFETCH(bool, wkt);
    QFETCH(QString, text);
    QFETCH(GPoint3d, expected);

    // Three nonzero starting values make a reader that writes zeros distinguishable from one that
    // leaves the point untouched.
    GPoint3d p(7, 8, 9);
    if (wkt)
        p.fromWktPoint(text);
    else
        p.fromGeoJsonPoint(text);
    QCOMPARE(p, expected);
}

void TestGeometryText::pointValue()
{
    const GPoint3d a(1, 2, 100), b(4, 6, -100);
    // The distance is taken in the plane: 3² + 4² = 25, although the z values are 200 apart.
    QCOMPARE(a.squaredDistance(b), 25.0);
    const geos::geom::Coordinate c = a.toCoordinate();
    QCOMPARE(c.x, 1.0);
    QCOMPARE(c.y, 2.0);
    QCOMPARE(c.z, 100.0);
    QCOMPARE(GRect2d(), GRect2d(0, 0, 0, 0));
}

// Each row gives one input and what four readers make of it: the WKT text, the bounding rectangle,
// the first and last point of each line, and all vertices. The parses column is about JSON syntax
// alone; valid JSON without usable coordinates still has it true.
void TestGeometryText::multilinestring_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<QString>("wkt"); // expected text; "" when it stays unchanged
    QTest::addColumn<bool>("rectOk");
    QTest::addColumn<GRect2d>("rect");
    QTest::addColumn<Points>("ends");
    QTest::addColumn<Points>("vertices");

    QTest::newRow("two lines")
        << "{\"type\":\"MultiLineString\",\"coordinates\":[[[1,2],[3,4]],[[5,6],[7,8]]]}" << true
        << "MULTILINESTRING((1.000000 2.000000,3.000000 4.000000),(5.000000 6.000000,7.000000 8.000000))"
        << true << GRect2d(1, 2, 7, 8) << Points{{1, 2}, {3, 4}, {5, 6}, {7, 8}}
        << Points{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    // The ends leave out the middle vertices, so six vertices give four ends. The rectangle takes
    // each bound from a different vertex: xmin -3.5, ymin -2, xmax 5 and ymax 9.
    QTest::newRow("two lines of three")
        << "{\"coordinates\":[[[0,0],[1,1],[2,-2]],[[-3.5,9],[4,4],[5,5]]]}" << true
        << "MULTILINESTRING((0.000000 0.000000,1.000000 1.000000,2.000000 -2.000000),"
           "(-3.500000 9.000000,4.000000 4.000000,5.000000 5.000000))"
        << true << GRect2d(-3.5, -2, 5, 9) << Points{{0, 0}, {2, -2}, {-3.5, 9}, {5, 5}}
        << Points{{0, 0}, {1, 1}, {2, -2}, {-3.5, 9}, {4, 4}, {5, 5}};
    // The empty line keeps its place in the WKT as () but adds nothing to the rectangle, the ends
    // or the vertices.
    QTest::newRow("empty line in the middle")
        << "{\"coordinates\":[[[1,1],[2,2]],[],[[3,3],[4,4]]]}" << true
        << "MULTILINESTRING((1.000000 1.000000,2.000000 2.000000),(),(3.000000 3.000000,4.000000 4.000000))"
        << true << GRect2d(1, 1, 4, 4) << Points{{1, 1}, {2, 2}, {3, 3}, {4, 4}}
        << Points{{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    // The number 7 in place of a line is treated like an empty line: it is written as () and the
    // following line is still read.
    QTest::newRow("line that is not an array")
        << "{\"coordinates\":[7,[[1,1],[2,2]]]}" << true
        << "MULTILINESTRING((),(1.000000 1.000000,2.000000 2.000000))" << true << GRect2d(1, 1, 2, 2)
        << Points{{1, 1}, {2, 2}} << Points{{1, 1}, {2, 2}};
    // A lone point is both the first and the last of its line, so it appears twice among the ends
    // but once among the vertices. The rectangle has no area and still counts as found.
    QTest::newRow("single point line")
        << "{\"coordinates\":[[[1.25,2.5]]]}" << true << "MULTILINESTRING((1.250000 2.500000))" << true
        << GRect2d(1.25, 2.5, 1.25, 2.5) << Points{{1.25, 2.5}, {1.25, 2.5}} << Points{{1.25, 2.5}};
    // Dropped are a string, an array of one number and a pair whose second value is text. The
    // vertex [5,5,9] stays, with its third value left out.
    QTest::newRow("malformed vertices skipped")
        << "{\"coordinates\":[[[1,1],\"x\",[2],[3,\"4\"],[5,5,9]]]}" << true
        << "MULTILINESTRING((1.000000 1.000000,5.000000 5.000000))" << true << GRect2d(1, 1, 5, 5)
        << Points{{1, 1}, {5, 5}} << Points{{1, 1}, {5, 5}};
    // An empty array is still written out, as MULTILINESTRING(), while the other readers report
    // that they found nothing.
    QTest::newRow("no lines") << "{\"coordinates\":[]}" << true << "MULTILINESTRING()" << false << GRect2d()
                              << Points{} << Points{};
    // The JSON is valid but has no lines to convert, so the WKT output is left as it was. The next
    // two rows reach the same result by other ways.
    QTest::newRow("coordinates missing")
        << "{\"type\":\"MultiLineString\"}" << true << "" << false << GRect2d() << Points{} << Points{};
    QTest::newRow("coordinates not an array")
        << "{\"coordinates\":{\"a\":1}}" << true << "" << false << GRect2d() << Points{} << Points{};
    QTest::newRow("root is an array")
        << "[[[1,2],[3,4]]]" << true << "" << false << GRect2d() << Points{} << Points{};
    QTest::newRow("empty text") << "" << false << "" << false << GRect2d() << Points{} << Points{};
    // The text ends before the outermost array and the object are closed.
    QTest::newRow("broken json") << "{\"coordinates\":[[[1,2],[3,4]]" << false << "" << false << GRect2d()
                                 << Points{} << Points{};
    // The first object is complete and would convert by itself; the second value after it makes
    // the whole text a parse error.
    QTest::newRow("value after the root") << "{\"coordinates\":[[[1,2],[3,4]]]} {}" << false << "" << false
                                          << GRect2d() << Points{} << Points{};
}

void TestGeometryText::multilinestring()
{
    QFETCH(QString, json);
    QFETCH(bool, parses);
    QFETCH(QString, wkt);
    QFETCH(bool, rectOk);
    QFETCH(GRect2d, rect);
    QFETCH(Points, ends);
    QFETCH(Points, vertices);

    // A recognisable text that no row expects, so an output that was left alone can be told from
    // one that was written.
    const QString previous = QStringLiteral("previous");
    QString out = previous;
    // Null projection arguments mean the coordinates are copied without being projected.
    const bool wktOk = convGeoJsonMultilinestring2Wkt(json, out, nullptr, nullptr, nullptr);
    if (!parses) {
        QVERIFY(!wktOk);
        QCOMPARE(out, previous);
    } else if (wkt.isEmpty()) {
        QVERIFY(wktOk); // unchanged, and the unchanged text is not empty
        QCOMPARE(out, previous);
        QString empty;
        // Same input, but an output that starts empty: the result is now false. When there are no
        // coordinates to convert, the return value thus depends on whether the caller's text
        // already held something.
        QVERIFY(!convGeoJsonMultilinestring2Wkt(json, empty, nullptr, nullptr, nullptr));
        QVERIFY(empty.isEmpty());
    } else {
        QVERIFY(wktOk);
        QCOMPARE(out, wkt);
    }

    // Starting at -1 on all sides, unlike the zeros of a default rectangle, shows that a failed
    // read leaves the rectangle alone and does not reset it.
    GRect2d box(-1, -1, -1, -1);
    QCOMPARE(box.fromGeoJsonMultilinestring(json), rectOk);
    QCOMPARE(box, rectOk ? rect : GRect2d(-1, -1, -1, -1));

    Points endPoints;
    // The result is true exactly when the row expects at least one point; a parse failure and
    // valid JSON without points both give false.
    QCOMPARE(getEndsGeoJsonMultilinestring(json, endPoints), !ends.isEmpty());
    QCOMPARE(endPoints, ends);

    Points allPoints;
    QCOMPARE(getMultilinestringVertexes(json, allPoints), !vertices.isEmpty());
    QCOMPARE(allPoints, vertices);

    // The lists are appended to, not replaced.
    Points appended{{99, 99}};
    getMultilinestringVertexes(json, appended);
    // This holds for the failing rows as well: with no vertices expected, the point placed there
    // beforehand must be the only one left.
    QCOMPARE(appended.size(), vertices.size() + 1);
    QCOMPARE(appended.first(), GPoint3d(99, 99));
}

void TestGeometryText::parseErrorsAreLogged()
{
    // ignoreMessage also makes the test fail when the message never comes, so each announced text
    // is a check. It must match the whole message, including the parser's wording and the offset
    // at the end.
    QTest::ignoreMessage(
        QtDebugMsg, "ERROR JSON parsing on GRect2d::fromGeoJsonMultilinestring: The document is empty. at 0");
    GRect2d box;
    QVERIFY(!box.fromGeoJsonMultilinestring(QString()));

    // Offset 3 is the x: the root object takes up 0 and 1, and the blank is 2.
    QTest::ignoreMessage(QtDebugMsg, "ERROR JSON parsing on getEndsGeoJsonMultilinestring: "
                                     "The document root must not be followed by other values. at 3");
    Points points;
    QVERIFY(!getEndsGeoJsonMultilinestring("{} x", points));

    // The text is four characters long, so offset 4 is its end, where the parser still expected a
    // comma or bracket.
    QTest::ignoreMessage(QtDebugMsg, "ERROR JSON parsing on getMultilinestringVertexes: "
                                     "Missing a comma or ']' after an array element. at 4");
    QVERIFY(!getMultilinestringVertexes("[1,2", points));

    // The WKT conversion also logs the whole input on a second line.
    QTest::ignoreMessage(QtDebugMsg,
                         "ERROR JSON parsing on convGeoJsonMultilinestring2Wkt: Invalid value. at 1");
    QTest::ignoreMessage(QtDebugMsg, "nonsense");
    QString wkt;
    QVERIFY(!convGeoJsonMultilinestring2Wkt("nonsense", wkt, nullptr, nullptr, nullptr));
}

// Rows for the check on how deeply the parentheses of a WKT text are nested.
void TestGeometryText::wktNesting_data()
{
    QTest::addColumn<QByteArray>("wkt");
    QTest::addColumn<bool>("allowed");

    // Gives depth + 1 levels: one for each collection and one for the point inside them.
    const auto collections = [](int depth) {
        return QByteArray("GEOMETRYCOLLECTION(").repeated(depth) + "POINT(1 2)" +
               QByteArray(")").repeated(depth);
    };
    QTest::newRow("a point") << QByteArray("POINT (1 2)") << true;
    // An ordinary geometry that goes four levels deep: the collection, the multipolygon, the
    // polygon and its ring.
    QTest::newRow("a multipolygon in a collection")
        << QByteArray("GEOMETRYCOLLECTION(MULTIPOLYGON(((0 0,1 0,1 1,0 0)),((5 5,6 5,6 6,5 5))))") << true;
    // The point's own parenthesis is one level too.
    QTest::newRow("at the bound") << collections(geometrytext::maxWktNesting - 1) << true;
    QTest::newRow("one level past it") << collections(geometrytext::maxWktNesting) << false;
    // The depth goes to 21, back to 0 and to 21 again. What counts is how many parentheses are
    // open at once, not how many the text has. Two geometries in a row are not one valid WKT text,
    // but this check looks at nesting only.
    QTest::newRow("closed and opened again stays within") << collections(20) + collections(20) << true;
    QTest::newRow("30000 collections") << collections(30000) << false;
}

void TestGeometryText::wktNesting()
{
    QFETCH(QByteArray, wkt);
    QFETCH(bool, allowed);
    QCOMPARE(geometrytext::wktNestingAllowed(wkt.constData(), size_t(wkt.size())), allowed);
}

void TestGeometryText::wktReadFromManyThreads()
{
    // The map's load workers, a job and the screens read WKT at the same time, each with a factory
    // of its own (a factory's count of its geometries is not for sharing between threads). A numeric
    // locale other than "C" tells a reader's switch to "C" from its switch back.
    const QByteArray before = std::setlocale(LC_NUMERIC, nullptr);
    // The call returns null, and the test stops here, on a system that lacks this locale. The
    // earlier name was copied first, because a later setlocale may overwrite the string it
    // returned.
    QVERIFY(std::setlocale(LC_NUMERIC, "C.UTF-8"));
    // The counters are cleared only after the switch above, since that call was counted too: its
    // name is not "C", so it lowered the count by one.
    g_numericSwitched = 0;
    g_numericMostSwitched = 0;
    // The threads only count their errors; the check is made on the main thread after they have
    // ended.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it while the threads run. The counter
        // can be captured by reference, as the threads are joined before it goes out of scope.
        readers.emplace_back([&wrong, t] {
            const auto factory = geos::geom::GeometryFactory::create();
            for (int i = 0; i < 500; ++i) {
                const std::string wkt =
                    "MULTILINESTRING((" + std::to_string(t) + ".5 1.25," + std::to_string(i) + ".75 2.5))";
                const auto g = geometrytext::readWkt(*factory, wkt);
                // The line runs from (t + 0.5, 1.25) to (i + 0.75, 2.5). For t = 0 and i = 3 that
                // is 3.25 across and 1.25 up, a length of about 3.482. Numbers cut off at the
                // decimal point would give another length, and a null geometry counts as wrong as
                // well.
                if (!g || std::abs(g->getLength() - std::hypot(i + 0.75 - (t + 0.5), 1.25)) > 1e-9)
                    ++wrong;
            }
        });
    }
    // Joining comes before any check, because a failed check returns at once and destroying a
    // thread that is still joinable ends the program.
    for (std::thread& reader : readers)
        reader.join();
    // Read before the locale is put back: if the old name is "C", that call is counted as a switch
    // and could lift a peak of 0 to 1.
    const int most = g_numericMostSwitched;
    // Restored ahead of the checks, so that a failure does not leave the changed locale to the
    // tests that follow.
    std::setlocale(LC_NUMERIC, before.constData());
    QCOMPARE(wrong.load(), 0);
    // Every reading switched the locale, one at a time.
    QCOMPARE(most, 1);
}

void TestGeometryText::wktWithProjection()
{
    kpx::Proj proj;
    kpx::ProjDef* merc = proj.getProjection(3857);
    kpx::ProjDef* wgs84 = proj.getProjection(4326);

    QPointF a, b;
    // Degrees are projected to metres first, so that the conversion further down can bring them
    // back and the expected text is in round degrees.
    QVERIFY(proj.project(wgs84, merc, QPointF(9, 45), a));
    QVERIFY(proj.project(wgs84, merc, QPointF(9.5, 45.5), b));
    const QString json = QString("{\"coordinates\":[[[%1,%2],[%3,%4]]]}")
                             .arg(a.x(), 0, 'f', 9)
                             .arg(a.y(), 0, 'f', 9)
                             .arg(b.x(), 0, 'f', 9)
                             .arg(b.y(), 0, 'f', 9);
    QString wkt;
    // The source projection comes before the target: from metres back to degrees.
    QVERIFY(convGeoJsonMultilinestring2Wkt(json, wkt, &proj, merc, wgs84));
    QCOMPARE(wkt, QString("MULTILINESTRING((9.000000 45.000000,9.500000 45.500000))"));
}

void TestGeometryText::wktProjectionFailureKeepsOutput()
{
    kpx::Proj proj;
    QString wkt = QStringLiteral("MULTILINESTRING((1 1,2 2))");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^kpx::Proj::project"));
    // The first vertex can be projected, but latitude 95 lies beyond the pole. One failing vertex
    // makes the whole conversion fail, and the text already in the output stays.
    QVERIFY(!convGeoJsonMultilinestring2Wkt("{\"coordinates\":[[[9,45],[9,95]]]}", wkt, &proj,
                                            proj.getProjection(4326), proj.getProjection(3857)));
    QCOMPARE(wkt, QString("MULTILINESTRING((1 1,2 2))"));
}

void TestGeometryText::polylineToGeoJson_data()
{
    QTest::addColumn<QVector<QPointF>>("polyline");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QVector<QPointF>{} << false << "untouched";
    // A line needs two points; with fewer, the function returns false and does not touch the
    // output.
    QTest::newRow("single point") << QVector<QPointF>{{1, 2}} << false << "untouched";
    QTest::newRow("two points") << QVector<QPointF>{{0, 0}, {1.5, 2}} << true
                                << "{\"type\": \"MultiLineString\",\"coordinates\": "
                                   "[[[0.000000,0.000000],[1.500000,2.000000]]]}";
    // Six decimals without an exponent: 1e6 is written in full and 0.1234567 is rounded to
    // 0.123457.
    QTest::newRow("three points, negative") << QVector<QPointF>{{-1, 2}, {3, -4.25}, {1e6, 0.1234567}} << true
                                            << "{\"type\": \"MultiLineString\",\"coordinates\": "
                                               "[[[-1.000000,2.000000],[3.000000,-4.250000],"
                                               "[1000000.000000,0.123457]]]}";
}

void TestGeometryText::polylineToGeoJson()
{
    QFETCH(QVector<QPointF>, polyline);
    QFETCH(bool, ok);
    QFETCH(QString, expected);

    QString out = QStringLiteral("untouched");
    QCOMPARE(convPolyline2GeoJsonMultilinestring(polyline, out), ok);
    QCOMPARE(out, expected);
    if (ok) {
        // What it writes reads back through the readers.
        Points vertices;
        QVERIFY(getMultilinestringVertexes(out, vertices));
        // Only the number of vertices is compared, since the coordinates were rounded to six
        // decimals on the way out.
        QCOMPARE(vertices.size(), polyline.size());
    }
}

void TestGeometryText::projectPointKeepsPointOnFailure()
{
    kpx::Proj proj;
    kpx::ProjDef* wgs84 = proj.getProjection(4326);
    kpx::ProjDef* merc = proj.getProjection(3857);

    GPoint3d p(9, 45, 0);
    QVERIFY(projectPoint(p, proj, wgs84, merc));
    // 9 degrees in radians times the radius 6378137 gives 1001875.417 metres.
    KPX_COMPARE_FUZZY(p.x, 1001875.417, 0.001);
    // The point is changed in place, so this call starts from the metres left by the one before
    // and must return to the original degrees.
    QVERIFY(projectPoint(p, proj, merc, wgs84));
    KPX_COMPARE_FUZZY(p.x, 9.0, 1e-9);
    KPX_COMPARE_FUZZY(p.y, 45.0, 1e-9);

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^kpx::Proj::project"));
    // The z of 3 shows that a failure keeps the whole point, not just x and y.
    GPoint3d bad(9, 95, 3);
    QVERIFY(!projectPoint(bad, proj, wgs84, merc));
    QCOMPARE(bad, GPoint3d(9, 95, 3));
}

void TestGeometryText::dms_data()
{
    QTest::addColumn<bool>("latitude");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // The degree sign is built from its code point, so the expected texts do not depend on the
    // encoding the source is read in.
    const QString deg = QString(QChar(0x00b0));
    // 0.123456 × 60 = 7.40736 gives 7 minutes, and 0.40736 × 60 = 24.4416 gives 24.44 seconds.
    QTest::newRow("lat 45.123456") << true << 45.123456 << "45" + deg + " 7' 24.44\" N";
    QTest::newRow("lat -7.5") << true << -7.5 << "7" + deg + " 30' 0\" S";
    // The seconds come to 59.9964. Rounding to two decimals would show 60 seconds, so the digits
    // are cut off instead.
    QTest::newRow("lat 11.999999, seconds truncated") << true << 11.999999 << "11" + deg + " 59' 59.99\" N";
    QTest::newRow("lat 0") << true << 0.0 << "0" + deg + " 0' 0\" N";
    // The whole degrees are 0 and carry no sign, so the letter has to come from the value itself.
    QTest::newRow("lat -0.5") << true << -0.5 << "0" + deg + " 30' 0\" S";
    QTest::newRow("lon -0.5") << false << -0.5 << "0" + deg + " 30' 0\" W";
    // 0.1875 × 60 = 11.25 minutes, and the quarter is 15 seconds, written without trailing zeros.
    QTest::newRow("lon 9.1875") << false << 9.1875 << "9" + deg + " 11' 15\" E";
    QTest::newRow("lon -179.99999") << false << -179.99999 << "179" + deg + " 59' 59.96\" W";
    QTest::newRow("not a number") << true << qQNaN() << "";
}

void TestGeometryText::dms()
{
    QFETCH(bool, latitude);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(latitude ? formatDmsLat(value) : formatDmsLon(value), expected);
}

QTEST_GUILESS_MAIN(TestGeometryText)
#include "tst_GeometryText.moc"
