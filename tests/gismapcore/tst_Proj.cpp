// Projection service: the eight systems against PROJ's own EPSG definitions, the four project
// forms, the WKT texts, the errors for unknown codes and bad definitions, and use from many threads.

#include "KpxException.h"
#include "Proj.h"
#include "TestUtils.h"

#include <QtTest>
#include <atomic>
#include <cmath>
#include <geos/geom/Coordinate.h>
#include <geos/geom/CoordinateArraySequence.h>
#include <geos/geom/Envelope.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/geom/LineString.h>
#include <proj.h>
#include <thread>
#include <vector>

using kpx::KpxException;
using kpx::Proj;
using kpx::ProjDef;

namespace {

// PROJ's answer for EPSG:4326 -> EPSG:<code>, built from its database rather than from our texts.
struct Reference
{
    // The target may be an EPSG code or a whole WKT text, as wktTexts uses it. If PROJ can't make
    // sense of it, pj stays null, and the tests check that before they call forward.
    explicit Reference(const QString& target)
    {
        context = proj_context_create();
        // Silences PROJ's own log output; a failure shows in the null pj instead.
        proj_log_level(context, PJ_LOG_NONE);
        PJ* raw = proj_create_crs_to_crs(context, "EPSG:4326", target.toLatin1().constData(), nullptr);
        if (raw) {
            // EPSG:4326 is defined with latitude first. Normalizing puts longitude first, the
            // order that forward passes in. The result is a new object, so the raw one is released
            // separately.
            pj = proj_normalize_for_visualization(context, raw);
            proj_destroy(raw);
        }
    }
    // The transformation goes before the context it was created in.
    ~Reference()
    {
        proj_destroy(pj);
        proj_context_destroy(context);
    }
    // Takes degrees. The result is in the units of the target: metres for the projected systems,
    // degrees when the target is 4326.
    QPointF forward(double lon, double lat) const
    {
        const PJ_COORD out = proj_trans(pj, PJ_FWD, proj_coord(lon, lat, 0, 0));
        return QPointF(out.xy.x, out.xy.y);
    }

    PJ_CONTEXT* context = nullptr;
    PJ* pj = nullptr;
};

// Turns an expected exception into a string that QCOMPARE can show. When nothing is thrown, the
// fixed text returned can't match an expected message, so the comparison fails. Exceptions of
// other types pass through.
QString catchMessage(const std::function<void()>& call)
{
    try {
        call();
    } catch (const KpxException& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no exception>");
}

// The supported codes. The cache, point and thread tests loop over this list, so a code added here
// is covered by them, while wktTexts_data has its own rows.
const QList<int> kCodes{3003, 3004, 3044, 3045, 3857, 4326, 32632, 32633};

} // namespace

// Each test creates its own Proj and thus starts with an empty cache. Results are checked against
// the Reference helper, against formulas, or against another form of project.
class TestProj : public QObject
{
    Q_OBJECT

private slots:
    void cacheKeepsOneEntryPerCode();
    void unsupportedCodes_data();
    void unsupportedCodes();
    void badDefinitionIsNotCached();
    void pointFromWgs84_data();
    void pointFromWgs84();
    void knownValues();
    void failureLeavesOutputUntouched();
    void envelope();
    void geometryInPlace();
    void geometryFailureLeavesItUnchanged();
    void wktTexts_data();
    void wktTexts();
    void concurrentUse();
};

// Asking twice for a code must return the same entry with the same handle, since callers hold on
// to these pointers and pass them to project.
void TestProj::cacheKeepsOneEntryPerCode()
{
    Proj proj;
    for (int code : kCodes) {
        ProjDef* first = proj.getProjection(code);
        QVERIFY(first && first->handle);
        QCOMPARE(first->epsg, code);
        QCOMPARE(first->isLatLong, code == 4326);
    }
    ProjDef* a = proj.getProjection(3857);
    ProjDef* b = proj.getProjection(3857);
    QCOMPARE(a, b);
    QCOMPARE(a->handle, b->handle);
}

// 25832 is a real EPSG code outside the supported list, and -4326 shows that the sign is not
// dropped before the look-up.
void TestProj::unsupportedCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("25832") << 25832;
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -4326;
}

// getProjection and getWKT report the same problem, but each message names its own function.
// getWKT is static and needs no service object.
void TestProj::unsupportedCodes()
{
    QFETCH(int, code);
    Proj proj;
    QCOMPARE(catchMessage([&] { proj.getProjection(code); }),
             QString("Error on kpx::Proj::getProjection: projection %1 not implemented").arg(code));
    QCOMPARE(catchMessage([&] { Proj::getWKT(code); }),
             QString("Error on kpx::Proj::getWKT: projection %1 not implemented").arg(code));
}

void TestProj::badDefinitionIsNotCached()
{
    Proj proj;
    // 99999 is not in the supported list, so the definition has to be passed in directly instead
    // of through getProjection.
    const QString message = catchMessage(
        [&] { proj.internalInitProjections(99999, "99999", "+proj=nosuchprojection +units=m"); });
    const QString prefix = "Error on kpx::Proj::internalInitProjections: pj_init_plus(99999) returned ";
    QVERIFY2(message.startsWith(prefix), qPrintable(message));
    // What follows the prefix is PROJ's own error text; its wording may vary, so the test only
    // asks that there is some.
    QVERIFY(message.size() > prefix.size());

    // The failed code is initialised again on the next request.
    ProjDef* def = proj.internalInitProjections(99999, "99999", "+proj=utm +zone=32 +ellps=GRS80 +units=m");
    QVERIFY(def && def->handle);
    QVERIFY(!def->isLatLong);
    QPointF out;
    QVERIFY(proj.project(proj.getProjection(4326), def, QPointF(9, 45), out));
    // Longitude 9 is the central meridian of UTM zone 32, which has a false easting of 500000, so
    // the answer is known without a reference.
    KPX_COMPARE_FUZZY(out.x(), 500000.0, 0.001);
}

// 4326 is left out because source and target would be the same system.
void TestProj::pointFromWgs84_data()
{
    QTest::addColumn<int>("code");
    for (int code : kCodes) {
        if (code != 4326)
            QTest::newRow(qPrintable(QString("EPSG:%1").arg(code))) << code;
    }
}

// Compares the service with PROJ's own definition of the code, allowing 1 cm. The way there uses
// the array form, which overwrites x and y, and the way back uses the point form.
void TestProj::pointFromWgs84()
{
    QFETCH(int, code);
    Proj proj;
    ProjDef* wgs84 = proj.getProjection(4326);
    ProjDef* target = proj.getProjection(code);

    const Reference reference(QString("EPSG:%1").arg(code));
    QVERIFY(reference.pj);
    const QPointF expected = reference.forward(9, 45);

    // The array form with one point, in degrees.
    double x = 9, y = 45, z = 0;
    QVERIFY(proj.project(wgs84, target, &x, &y, &z, 1));
    KPX_COMPARE_FUZZY(x, expected.x(), 0.01);
    KPX_COMPARE_FUZZY(y, expected.y(), 0.01);

    // And back to degrees, within about a centimetre.
    QPointF back;
    QVERIFY(proj.project(target, wgs84, QPointF(x, y), back));
    KPX_COMPARE_FUZZY(back.x(), 9.0, 1e-7);
    KPX_COMPARE_FUZZY(back.y(), 45.0, 1e-7);
}

void TestProj::knownValues()
{
    Proj proj;
    ProjDef* wgs84 = proj.getProjection(4326);
    ProjDef* merc = proj.getProjection(3857);
    // Starts at (-1, -1), so a call that reports success without writing its output would not pass
    // as (0, 0).
    QPointF out(-1, -1);
    QVERIFY(proj.project(wgs84, merc, QPointF(0, 0), out));
    KPX_COMPARE_FUZZY(out.x(), 0.0, 1e-6);
    KPX_COMPARE_FUZZY(out.y(), 0.0, 1e-6);

    // Spherical Mercator by its formula: degrees in, metres out.
    const double r = 6378137.0, rad = M_PI / 180.0;
    QVERIFY(proj.project(wgs84, merc, QPointF(9, 45), out));
    // By the formula, x = 6378137 * 9 * pi / 180, about 1001875.42, and y is about 5621521.49 for
    // latitude 45.
    KPX_COMPARE_FUZZY(out.x(), r * 9 * rad, 0.001);
    KPX_COMPARE_FUZZY(out.y(), r * std::log(std::tan(M_PI / 4 + 45 * rad / 2)), 0.001);

    // Metres in, degrees out.
    QPointF lonLat;
    // Feeds the projected point from the step above back in, so out must not be overwritten before
    // this.
    QVERIFY(proj.project(merc, wgs84, out, lonLat));
    KPX_COMPARE_FUZZY(lonLat.x(), 9.0, 1e-9);
    KPX_COMPARE_FUZZY(lonLat.y(), 45.0, 1e-9);

    QVERIFY(proj.project(wgs84, proj.getProjection(32632), QPointF(9, 45), out));
    KPX_COMPARE_FUZZY(out.x(), 500000.0, 0.001);
    QVERIFY(proj.project(wgs84, proj.getProjection(32633), QPointF(9, 45), out));
    QVERIFY(out.x() < 100000.0); // west of zone 33's central meridian
}

// A failed call must leave the caller's values as they were, in the array form and in the point
// form. The array form works in place, so the input itself would be lost otherwise.
void TestProj::failureLeavesOutputUntouched()
{
    Proj proj;
    ProjDef* wgs84 = proj.getProjection(4326);
    ProjDef* merc = proj.getProjection(3857);

    double x = 9, y = 95, z = 3; // no such latitude
    QVERIFY(!proj.project(wgs84, merc, &x, &y, &z, 1));
    QCOMPARE(x, 9.0);
    QCOMPARE(y, 95.0);
    QCOMPARE(z, 3.0);

    QPointF out(7, 8);
    QVERIFY(!proj.project(wgs84, merc, QPointF(0, -91), out));
    QCOMPARE(out, QPointF(7, 8));
}

// GEOS takes the bounds as min x, max x, min y, max y, so (0, 10, -100, 10) has a lower corner at
// latitude -100. The output starts as (1, 2, 3, 4) and must still be that after each failure.
void TestProj::envelope()
{
    Proj proj;
    ProjDef* wgs84 = proj.getProjection(4326);
    ProjDef* merc = proj.getProjection(3857);

    geos::geom::Envelope out(1, 2, 3, 4);
    const geos::geom::Envelope firstCornerFails(0, 10, -100, 10);
    QVERIFY(!proj.project(wgs84, merc, firstCornerFails, out));
    QCOMPARE(out, geos::geom::Envelope(1, 2, 3, 4));
    // Here the lower corner (0, 0) can be projected and only the upper one at latitude 100 fails,
    // so the output may be written only once both corners have succeeded.
    const geos::geom::Envelope secondCornerFails(0, 10, 0, 100);
    QVERIFY(!proj.project(wgs84, merc, secondCornerFails, out));
    QCOMPARE(out, geos::geom::Envelope(1, 2, 3, 4));
    QVERIFY(!proj.project(wgs84, merc, geos::geom::Envelope(), out)); // an empty envelope
    QCOMPARE(out, geos::geom::Envelope(1, 2, 3, 4));

    QVERIFY(proj.project(wgs84, merc, geos::geom::Envelope(8, 10, 44, 46), out));
    // The result must equal the lower left and upper right corners projected one by one.
    QPointF lo, hi;
    QVERIFY(proj.project(wgs84, merc, QPointF(8, 44), lo));
    QVERIFY(proj.project(wgs84, merc, QPointF(10, 46), hi));
    KPX_COMPARE_FUZZY(out.getMinX(), lo.x(), 1e-6);
    KPX_COMPARE_FUZZY(out.getMinY(), lo.y(), 1e-6);
    KPX_COMPARE_FUZZY(out.getMaxX(), hi.x(), 1e-6);
    KPX_COMPARE_FUZZY(out.getMaxY(), hi.y(), 1e-6);
}

void TestProj::geometryInPlace()
{
    Proj proj;
    ProjDef* merc = proj.getProjection(3857);
    ProjDef* utm = proj.getProjection(32632);

    auto factory = geos::geom::GeometryFactory::create();
    // Three points near 9 degrees east, 45 degrees north in Web Mercator metres. The z values
    // differ so that a mix-up between vertices would show.
    const std::vector<geos::geom::Coordinate> input{
        {1001875.0, 5621521.0, 7}, {1002875.0, 5621521.0, 8}, {1002875.0, 5622521.0, 9}};
    // The line gets a copy of the points; input stays as it was for the comparison below.
    auto line = factory->createLineString(
        std::make_unique<geos::geom::CoordinateArraySequence>(std::vector<geos::geom::Coordinate>(input)));
    // Two legs of 1000 each, so 2000 in Mercator units.
    const double mercLength = line->getLength();
    line->getEnvelopeInternal(); // cache the envelope: the pass must refresh it

    QVERIFY(proj.project(merc, utm, *line));

    const auto* seq = line->getCoordinatesRO();
    QCOMPARE(seq->size(), input.size());
    // Each vertex must match what the point form gives for the same input.
    for (std::size_t i = 0; i < input.size(); ++i) {
        QPointF expected;
        QVERIFY(proj.project(merc, utm, QPointF(input[i].x, input[i].y), expected));
        KPX_COMPARE_FUZZY(seq->getX(i), expected.x(), 1e-6);
        KPX_COMPARE_FUZZY(seq->getY(i), expected.y(), 1e-6);
        QCOMPARE(seq->getAt(i).z, input[i].z); // z is neither read nor written
    }
    const geos::geom::Envelope* env = line->getEnvelopeInternal();
    // The first point is the westernmost and the third the northernmost, so they supply the
    // expected bounds. An envelope still cached from before would hold the Mercator values.
    KPX_COMPARE_FUZZY(env->getMinX(), seq->getX(0), 1e-6);
    KPX_COMPARE_FUZZY(env->getMaxY(), seq->getY(2), 1e-6);
    // Web Mercator stretches lengths by 1/cos(latitude); in UTM they are true metres again.
    KPX_COMPARE_FUZZY(line->getLength(), mercLength * std::cos(45 * M_PI / 180), 2.0);
}

// The middle vertex has latitude 95 and can't be projected, though the first one can. The line
// must keep its old coordinates throughout, not end up half converted.
void TestProj::geometryFailureLeavesItUnchanged()
{
    Proj proj;
    ProjDef* wgs84 = proj.getProjection(4326);
    ProjDef* merc = proj.getProjection(3857);

    auto factory = geos::geom::GeometryFactory::create();
    const std::vector<geos::geom::Coordinate> input{{9, 45}, {10, 95}, {11, 46}};
    auto line = factory->createLineString(
        std::make_unique<geos::geom::CoordinateArraySequence>(std::vector<geos::geom::Coordinate>(input)));

    QVERIFY(!proj.project(wgs84, merc, *line));
    const auto* seq = line->getCoordinatesRO();
    for (std::size_t i = 0; i < input.size(); ++i) {
        QCOMPARE(seq->getX(i), input[i].x);
        QCOMPARE(seq->getY(i), input[i].y);
    }
    // The envelope must also still describe the old coordinates, with 95 as its upper bound.
    QCOMPARE(line->getEnvelopeInternal()->getMaxY(), 95.0);
}

// Length, start and end pin most of a text without repeating it in full, and inner checks a part
// from its middle. The quoted strings are compared character by character, including doubled
// blanks.
void TestProj::wktTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("inner"); // a part where the texts differ in more than their parameters

    const QString degree = "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]]";
    // Differs from degree only in its last digits. The two spellings must stay separate, because
    // the ETRS89 text is checked with this one.
    const QString etrsDegree = "UNIT[\"degree\",0.01745329251994328,AUTHORITY[\"EPSG\",\"9122\"]]";
    const QString etrsMetreFirst =
        "UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],PROJECTION[\"Transverse_Mercator\"]";
    const QString monteMario = "TOWGS84[-104.1,-49.1,-9.9,0.971,-2.917,0.714,-11.68]";

    QTest::newRow("3003") << 3003 << 651 << "PROJCS[\"Monte Mario / Italy zone 1\",GEOGCS[\"Monte Mario\","
                          << "AXIS[\"X\",EAST],AXIS[\"Y\",NORTH],AUTHORITY[\"EPSG\",\"3003\"]]" << monteMario;
    QTest::newRow("3004") << 3004 << 652 << "PROJCS[\"Monte Mario / Italy zone 2\",GEOGCS[\"Monte Mario\","
                          << "AXIS[\"X\",EAST],AXIS[\"Y\",NORTH],AUTHORITY[\"EPSG\",\"3004\"]]" << degree;
    QTest::newRow("3044") << 3044 << 629 << "PROJCS[\"ETRS89 / ETRS-TM32\",GEOGCS[\"ETRS89\","
                          << "AUTHORITY[\"EPSG\",\"3044\"],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH]]"
                          << etrsMetreFirst;
    QTest::newRow("3045") << 3045 << 630 << "PROJCS[\"ETRS89 / ETRS-TM33\",GEOGCS[\"ETRS89\","
                          << "AUTHORITY[\"EPSG\",\"3045\"],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH]]"
                          << etrsDegree;
    QTest::newRow("3857") << 3857 << 677 << "PROJCS[\"WGS 84 / Pseudo-Mercator\",GEOGCS[\"WGS 84\","
                          << "+nadgrids=@null +wktext  +no_defs\"],AUTHORITY[\"EPSG\",\"3857\"]]"
                          << "PROJECTION[\"Mercator_1SP\"],PARAMETER[\"central_meridian\",0]";
    QTest::newRow("4326")
        << 4326 << 256 << "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\","
        << "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4326\"]]"
        << "PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]]";
    QTest::newRow("32632") << 32632 << 596 << "PROJCS[\"WGS 84 / UTM zone 32N\",GEOGCS[\"WGS 84\","
                           << "AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH],AUTHORITY[\"EPSG\",\"32632\"]]"
                           << "PARAMETER[\"central_meridian\",9]";
    QTest::newRow("32633") << 32633 << 597 << "PROJCS[\"WGS 84 / UTM zone 33N\",GEOGCS[\"WGS 84\","
                           << "AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH],AUTHORITY[\"EPSG\",\"32633\"]]"
                           << "PARAMETER[\"central_meridian\",15]";
}

// Checks the text in two ways: first as a string, then by meaning, with PROJ building a
// transformation from it and projecting the same point as the service.
void TestProj::wktTexts()
{
    QFETCH(int, code);
    QFETCH(int, length);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, inner);

    const QString wkt = Proj::getWKT(code);
    QCOMPARE(wkt.size(), length);
    QVERIFY2(wkt.startsWith(start), qPrintable(wkt));
    QVERIFY2(wkt.endsWith(end), qPrintable(wkt));
    QVERIFY2(wkt.contains(inner), qPrintable(wkt));

    // The text describes the same system: PROJ reading it projects (9, 45) like the service does.
    Proj proj;
    QPointF ours;
    QVERIFY(proj.project(proj.getProjection(4326), proj.getProjection(code), QPointF(9, 45), ours));
    const Reference fromWkt(wkt);
    QVERIFY(fromWkt.pj);
    const QPointF theirs = fromWkt.forward(9, 45);
    // The result for 4326 is in degrees, where 0.01 would be about a kilometre; for the other
    // codes 0.01 means one centimetre.
    const double tolerance = code == 4326 ? 1e-9 : 0.01;
    KPX_COMPARE_FUZZY(theirs.x(), ours.x(), tolerance);
    KPX_COMPARE_FUZZY(theirs.y(), ours.y(), tolerance);
}

// The expected points come from a service that the threads don't touch, so errors caused by
// sharing can't slip into them. While the threads run, that vector is only read.
void TestProj::concurrentUse()
{
    // Expected answers, computed on one thread by a separate service.
    QVector<QPointF> expected;
    {
        Proj single;
        for (int code : kCodes) {
            QPointF p;
            QVERIFY(single.project(single.getProjection(4326), single.getProjection(code), QPointF(9.5, 44.5),
                                   p));
            expected << p;
        }
    }

    // Many threads fill the shared cache and use the same transformers at once.
    Proj shared;
    // The threads only count mismatches, and the one comparison is made on the test's own thread
    // after they have finished.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs; the
        // rest is captured by reference and outlives the threads thanks to the join below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                // Each thread starts at a different code, so in the first round the eight threads
                // ask for eight different entries. Later rounds move on through the list: thread 3
                // in round 6 uses index 9 % 8 = 1, code 3004.
                const int i = (t + round) % kCodes.size();
                QPointF p;
                if (!shared.project(shared.getProjection(4326), shared.getProjection(kCodes[i]),
                                    QPointF(9.5, 44.5), p) ||
                    std::fabs(p.x() - expected[i].x()) > 1e-6 || std::fabs(p.y() - expected[i].y()) > 1e-6)
                    ++mismatches;
            }
        });
    }
    // Joining comes before the count is read. It is also required by the language: destroying a
    // std::thread that is still joinable ends the program.
    for (auto& thread : threads)
        thread.join();
    QCOMPARE(mismatches.load(), 0);
}

QTEST_GUILESS_MAIN(TestProj)
#include "tst_Proj.moc"
