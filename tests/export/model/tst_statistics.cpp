// The statistics on segments laid out in EPSG:32632 metres: sums by passability state rounded up,
// pair totals of rounded sums, curved ducts counted by their ends, deleted rows counted, the
// operator's ducts and manholes, and zero figures with every key after a database error.

#include "ExportReading.h"
#include "ModelFixture.h"
#include "Proj.h"

#include <QtTest>

// The tests store segments of known length, ask the model for its statistics and compare figure
// and unit as one text. In the public map a suffix picks the figure: none for the total, "0" to
// "4" for a state, "12" and "34" for a pair of states. The last test instead compares two ways of
// reading a geometry with each other.
class TstStatistics : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;
    kpx::Proj proj;
    // Number of the last segment laid out in the current test; it gives both the segment's code
    // and its place.
    int next = 0;

    // A point `east` and `north` metres from a fixed place in EPSG:32632, as stored (EPSG:3857).
    QString at(double east, double north)
    {
        QPointF out;
        // Distances are laid out in EPSG:32632 because EPSG:3857 stretches them away from the
        // equator, and a length set there would not come back as the same metres.
        proj.project(proj.getProjection(32632), proj.getProjection(3857),
                     QPointF(791000 + east, 4643000 + north), out);
        // Six fixed decimals keep a micrometre. By default arg() keeps six significant digits,
        // which for coordinates in the millions means steps of ten metres.
        return QString("[%1,%2]").arg(out.x(), 0, 'f', 6).arg(out.y(), 0, 'f', 6);
    }

    // A segment whose ends lie `length` metres apart, through `bend` metres of detour at its middle.
    bool segment(double length, int status, int prop = 1, int type = 11, int source = 0, double bend = 0)
    {
        // Segments lie 100 m apart, the first at 100, so none shares an end with another.
        const double y = 100.0 * ++next;
        QString points = at(0, y);
        if (bend > 0)
            points += "," + at(length / 2, y + bend);
        points += "," + at(length, y);
        const QString code = QString("S%1").arg(next);
        // The geometry is bound as a value, so its quotes need no escaping. The details are
        // inserted only if the segment was, and the result is true only if both went in.
        return f.exec("insert into segments(code,geom) values(?,?)",
                      {code, "{\"type\":\"MultiLineString\",\"coordinates\":[[" + points + "]]}"}) &&
               f.exec("insert into segment_details(code,status,proprietario,segment_type,source) "
                      "values(?,?,?,?,?)",
                      {code, status, prop, type, source});
    }

    static QString length(const QVariantMap& map, const QString& suffix = QString())
    {
        // A missing key leaves a lone blank, which cannot be mistaken for the "0 m" of a figure
        // that is present but zero.
        return map.value("routeLen" + suffix).toString() + " " + map.value("routeUOM" + suffix).toString();
    }

private slots:
    // The count restarts with the new store, so the first segment of every test is S1.
    void init()
    {
        next = 0;
        QVERIFY(f.setUp());
    }
    void cleanup() { f.tearDown(); }

    void nothingToCount();
    void sumsRoundedUp();
    void pairTotalsOfRoundedSums();
    void whatCounts();
    void segmentWithoutGeometry();
    void operatorStatistics();
    void databaseError();
    void endsAgreeWithLines_data();
    void endsAgreeWithLines();
};

void TstStatistics::nothingToCount()
{
    const QVariantMap map = f.model->mapPubblicaStatistics();
    // Eight suffixes with a length and a unit each make 16 keys, present even when there is
    // nothing to sum.
    QCOMPARE(map.size(), 16);
    for (const char* suffix : {"", "0", "1", "2", "12", "3", "4", "34"})
        QCOMPARE(length(map, suffix), QString("0 m"));
    const QVariantMap ziv = f.model->mapZivStatistics();
    QCOMPARE(length(ziv), QString("0 m"));
    QCOMPARE(ziv.value("numPozzetto").toInt(), 0);
    QCOMPARE(ziv.value("numCameretta").toInt(), 0);
    QVERIFY(f.model->storeFree());
}

void TstStatistics::sumsRoundedUp()
{
    QVERIFY(segment(40.2, 1));
    QVERIFY(segment(40.3, 1));
    const QVariantMap map = f.model->mapPubblicaStatistics();
    // 40.2 + 40.3 = 80.5 goes up to 81. Rounding each segment first would give 41 + 41 = 82.
    QCOMPARE(length(map, "1"), QString("81 m"));
    QCOMPARE(length(map, "12"), QString("81 m"));
    QCOMPARE(length(map), QString("81 m"));
}

void TstStatistics::pairTotalsOfRoundedSums()
{
    QVERIFY(segment(60.4, 1));
    QVERIFY(segment(50.2, 2));
    // Lengths clear of whole metres: the stored points carry a few micrometres of rounding.
    QVERIFY(segment(29.6, 3));
    QVERIFY(segment(1199.7, 4));
    QVERIFY(segment(5.5, 0));
    QVERIFY(segment(4.2, 9)); // a state outside 1 to 4 counts as "to be filled in"
    const QVariantMap map = f.model->mapPubblicaStatistics();
    QCOMPARE(length(map, "1"), QString("61 m"));
    QCOMPARE(length(map, "2"), QString("51 m"));
    // The pair adds the figures already rounded, 61 + 51 = 112, and is then shown in kilometres
    // with two decimals.
    QCOMPARE(length(map, "12"), QString("0.11 Km")); // 112 m
    QCOMPARE(length(map, "3"), QString("30 m"));
    // 1199.7 goes up to 1200 m, and the trailing zero of 1.20 is dropped.
    QCOMPARE(length(map, "4"), QString("1.2 Km"));
    QCOMPARE(length(map, "34"), QString("1.23 Km"));
    QCOMPARE(length(map, "0"), QString("10 m")); // 9.7 up
    QCOMPARE(length(map), QString("1.35 Km"));   // 1349.6 up to 1350
}

void TstStatistics::whatCounts()
{
    QVERIFY(segment(20.2, 1, 1, 11, 3));     // deleted: still counted
    QVERIFY(segment(29.5, 1, 1, 11, 0, 40)); // curved: by the distance between its ends
    QVERIFY(segment(500, 1, 2, 11));         // the operator's
    QVERIFY(segment(500, 1, 1, 10));         // overhead
    const QVariantMap map = f.model->mapPubblicaStatistics();
    // 20.2 + 29.5 = 49.7, up to 50. Along its bend the curved segment would measure about 85.3 m,
    // and either 500 m segment would push the figure into kilometres.
    QCOMPARE(length(map, "1"), QString("50 m"));
    QCOMPARE(length(map), QString("50 m"));
}

void TstStatistics::segmentWithoutGeometry()
{
    // Its end nodes stand in; without them it adds nothing.
    QVERIFY(f.exec("insert into nodes(code,node_type,geom) values('A',3,?),('B',3,?)",
                   {"{\"type\":\"Point\",\"coordinates\":" + at(0, 0) + "}",
                    "{\"type\":\"Point\",\"coordinates\":" + at(0, 70.5) + "}"}));
    // Neither segment has a geometry. SA lies between two stored nodes 70.5 m apart, which rounds
    // up to 71; SB names a node X that does not exist.
    QVERIFY(f.exec("insert into segments(code,node_a,node_b) values('SA','A','B'),('SB','A','X')"));
    QVERIFY(f.exec("insert into segment_details(code,status,proprietario,segment_type) "
                   "values('SA',2,1,11),('SB',2,1,11)"));
    QCOMPARE(length(f.model->mapPubblicaStatistics(), "2"), QString("71 m"));
}

void TstStatistics::operatorStatistics()
{
    // Unlike the public figures, the operator's length includes type 10: 150.2 + 100.1 = 250.3.
    // The 80 m segment is public and stays out.
    QVERIFY(segment(150.2, 0, 2, 10));
    QVERIFY(segment(100.1, 3, 2, 11, 3));
    QVERIFY(segment(80, 1, 1, 11));
    QVERIFY(
        f.exec("insert into nodes(code,node_type,ziv_type,source) values('A',3,1,0),('B',3,1,3),('C',3,2,0),"
               "('D',3,0,0),('E',3,3,0)"));
    const QVariantMap map = f.model->mapZivStatistics();
    QCOMPARE(map.size(), 4);
    QCOMPARE(length(map), QString("0.25 Km")); // 250.3 up to 251
    // A and B count although B is marked deleted, and C is the one of the other kind. D and E,
    // with types 0 and 3, enter neither count.
    QCOMPARE(map.value("numPozzetto").toInt(), 2);
    QCOMPARE(map.value("numCameretta").toInt(), 1);
    QVERIFY(f.model->storeFree());
}

void TstStatistics::databaseError()
{
    QVERIFY(segment(80, 1));
    QVERIFY(f.exec("insert into nodes(code,node_type,ziv_type) values('A',3,1)"));
    // Renaming the table makes the queries on it fail while the database stays open and the nodes
    // remain readable.
    QVERIFY(f.exec("alter table segment_details rename to details_old"));
    const QVariantMap map = f.model->mapPubblicaStatistics();
    QCOMPARE(map.size(), 16);
    QCOMPARE(length(map, "1"), QString("0 m"));
    const QVariantMap ziv = f.model->mapZivStatistics();
    QCOMPARE(length(ziv), QString("0 m"));
    // The figures fail separately: the length is lost with the details table, but the manhole is
    // still counted until its own table is renamed too.
    QCOMPARE(ziv.value("numPozzetto").toInt(), 1);
    QVERIFY(f.exec("alter table nodes rename to nodes_old"));
    QCOMPARE(f.model->mapZivStatistics().value("numPozzetto").toInt(), 0);
    QVERIFY(f.model->storeFree());
}

QTEST_GUILESS_MAIN(TstStatistics)

#include "tst_statistics.moc"

void TstStatistics::endsAgreeWithLines_data()
{
    // The statistics read only a line's ends, event by event; they must agree with the whole lines.
    QTest::addColumn<QString>("geom");
    // The rows carry no expected result, since endsAgreeWithLines takes the answer of segmentLines
    // as the reference. A new row only needs a shape on which the two readers could part.
    QTest::newRow("one line") << R"({"type":"MultiLineString","coordinates":[[[1,2],[3,4],[5,6]]]})";
    QTest::newRow("blanks and reals")
        << R"({ "type": "MultiLineString", "coordinates": [ [ [1.5, -2e3], [7, 8.25] ] ] })";
    QTest::newRow("two lines") << R"({"type":"MultiLineString","coordinates":[[[1,2],[3,4]],[[5,6],[7,8]]]})";
    QTest::newRow("empty lines around")
        << R"({"type":"MultiLineString","coordinates":[[],[[1,2],[3,4]],[]]})";
    QTest::newRow("vertices that are no vertex")
        << R"({"coordinates":[[[1],["a",2],[[1,2],3],[5,6,7],{"x":1},[9,10],null]]})";
    QTest::newRow("line that is no array") << R"({"coordinates":[3,[[1,2]],"x"]})";
    // The nested list comes first, so a reader of events must keep track of depth and not stop at
    // the first member of that name.
    QTest::newRow("coordinates below the root")
        << R"({"geometry":{"coordinates":[[[1,2]]]},"coordinates":[[[5,6]]]})";
    // Read event by event, both lists pass in turn, and the ends must come from the same one that
    // the whole lines use.
    QTest::newRow("coordinates twice") << R"({"coordinates":[[[1,2]]],"coordinates":[[[5,6]]]})";
    QTest::newRow("coordinates not a list") << R"({"coordinates":{"a":[[[1,2]]]}})";
    QTest::newRow("no vertex") << R"({"type":"MultiLineString","coordinates":[[]]})";
    QTest::newRow("root a list") << R"([[[1,2]]])";
    // The closing brace is missing, so a complete vertex has already been read when the error
    // turns up.
    QTest::newRow("not JSON") << R"({"coordinates":[[[1,2]]])";
    QTest::newRow("value after the root") << R"({"coordinates":[[[1,2]]]} 3)";
}

void TstStatistics::endsAgreeWithLines()
{
    QFETCH(QString, geom);
    exportreading::Lines lines;
    const exportreading::Shape byLines = exportreading::segmentLines(*f.model, "S", geom, lines, "test");
    // Both points start at a place that is no end in the data, so an answer of Found that left
    // them unset would show.
    GPoint3d first(-1, -1);
    GPoint3d last(-1, -1);
    const exportreading::Shape byEnds = exportreading::segmentEnds(*f.model, "S", geom, first, last, "test");
    QCOMPARE(int(byEnds), int(byLines));
    // Without a vertex, agreeing on the kind of answer is enough, and first() and last() must not
    // be called on an empty vector.
    if (byLines != exportreading::Shape::Found)
        return;
    const QVector<GPoint3d> all = exportreading::vertices(lines);
    QCOMPARE(first.x, all.first().x);
    QCOMPARE(first.y, all.first().y);
    QCOMPARE(last.x, all.last().x);
    QCOMPARE(last.y, all.last().y);
}
