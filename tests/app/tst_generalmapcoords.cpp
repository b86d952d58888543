// Coordinate texts of the map screen and the three-word address requests and replies, on the real
// projection service.

#include "GeneralMapCoords.h"
#include "Proj.h"
#include "TestUtils.h"

#include <QUrlQuery>

using kpx::GeneralMapCoords;

// Compares coordinate texts, service URLs and reply decoding with expected values, mostly table by
// table: a function ending in _data fills rows, and Qt Test runs its partner once per row.
// Positions are web map metres (EPSG:3857), and expected ones come from mapOf, which uses the same
// projection member that the GeneralMapCoords objects receive. The URL tests set the static base
// address themselves before building a URL, so they do not depend on the order of the tests. The
// reply tests feed literal bytes to the readers.
class TestGeneralMapCoords : public QObject
{
    Q_OBJECT

private:
    // As a member it outlives the local GeneralMapCoords objects that the tests build on it.
    kpx::Proj proj;

    // Takes latitude first but hands the projection x before y, so the point is (longitude,
    // latitude). A failure aborts the whole run through qFatal, because QVERIFY returns without a
    // value and cannot be used in a function that returns a point.
    QPointF mapOf(double latitude, double longitude)
    {
        QPointF out;
        if (!proj.project(proj.getProjection(4326), proj.getProjection(3857), QPointF(longitude, latitude),
                          out))
            qFatal("projection failed");
        return out;
    }

private slots:
    void initTestCase() { testutils::useTestLocations(); }

    void formatCoordPair_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("swap");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two decimals rounded")
            << QPointF(1475303.123, 5183527.987) << false << 2 << "1475303.12,5183527.99";
        // Swapping writes y before x, so the point (9.2, 45.5) reads as latitude then longitude,
        // and four decimals pad 45.5 to 45.5000.
        QTest::newRow("swapped") << QPointF(9.2, 45.5) << true << 4 << "45.5000,9.2000";
        // Shows rounding to the nearest number: -1.6 gives -2, where cutting the decimals off
        // would give -1.
        QTest::newRow("negative, no decimals") << QPointF(-1.6, 0.4) << false << 0 << "-2,0";
    }
    void formatCoordPair()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, swap);
        QFETCH(int, decimals);
        // The old content must be replaced; appending to it would give a text starting with "old".
        QString out = "old";
        GeneralMapCoords::formatCoordPair(out, point, swap, decimals);
        QFETCH(QString, expected);
        QCOMPARE(out, expected);
    }

    void formatEachSystem()
    {
        GeneralMapCoords coords(proj);
        const QPointF map = mapOf(45.5, 9.2);
        // The projected format writes the map metres themselves, with no conversion, to two
        // decimals.
        QCOMPARE(coords.format(QPointF(1475303.123, 5183527.987), GeneralMapCoords::FormatProjected),
                 QString("1475303.12,5183527.99"));
        QCOMPARE(coords.format(map, GeneralMapCoords::FormatLatLon), QString("45.5000,9.2000"));

        // Monte Mario: the independent projection of the same degrees gives the same text.
        for (int format :
             {GeneralMapCoords::FormatMonteMarioZone1, GeneralMapCoords::FormatMonteMarioZone2}) {
            QPointF mm;
            // EPSG 3003 and 3004 are Monte Mario Italy zones 1 and 2.
            const int epsg = format == GeneralMapCoords::FormatMonteMarioZone1 ? 3003 : 3004;
            // Goes from degrees straight to the national grid, while format starts from map
            // metres, so equal texts to the centimetre confirm its way back through the map
            // projection.
            QVERIFY(proj.project(proj.getProjection(4326), proj.getProjection(epsg), QPointF(9.2, 45.5), mm));
            QString expected;
            GeneralMapCoords::formatCoordPair(expected, mm, false, 2);
            QCOMPARE(coords.format(map, format), expected);
        }
        // Zone 1 is centred on 9 degrees east with a false easting of 1500 km.
        QVERIFY(coords.format(mapOf(45.0, 9.0), GeneralMapCoords::FormatMonteMarioZone1).startsWith("15000"));

        // Words come later from the service; an unknown format has no text.
        QCOMPARE(coords.format(map, GeneralMapCoords::FormatW3W), QString());
        QCOMPARE(coords.format(map, 7), QString());
        QCOMPARE(coords.format(map, -1), QString());
        // A position off the world square cannot be turned into degrees.
        QCOMPARE(coords.format(QPointF(0, 3.0e7), GeneralMapCoords::FormatLatLon), QString());
    }

    // Rows that expect a refusal carry 0.0 for both degrees; parse returns before it fetches them.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("latitude"); // expected position, when accepted, in degrees
        QTest::addColumn<double>("longitude");

        const int projected = GeneralMapCoords::FormatProjected;
        const int latLon = GeneralMapCoords::FormatLatLon;
        const int mm1 = GeneralMapCoords::FormatMonteMarioZone1;
        const int mm2 = GeneralMapCoords::FormatMonteMarioZone2;

        QTest::newRow("lat lon: latitude first") << "45.5,9.2" << latLon << true << 45.5 << 9.2;
        QTest::newRow("lat lon: blanks around numbers") << " 45.5 , 9.2 " << latLon << true << 45.5 << 9.2;
        QTest::newRow("lat lon: southern and western") << "-33.9,-70.6" << latLon << true << -33.9 << -70.6;
        QTest::newRow("lat lon: latitude out of range") << "91,9" << latLon << false << 0.0 << 0.0;
        QTest::newRow("lat lon: longitude out of range") << "45,181" << latLon << false << 0.0 << 0.0;
        // 89.9 is a legal latitude, but the web map square ends near 85.05 degrees; at the pole
        // itself the Mercator y has no finite value.
        QTest::newRow("lat lon: too near the pole for the map") << "89.9,9" << latLon << false << 0.0 << 0.0;
        QTest::newRow("lat lon: pole") << "90,0" << latLon << false << 0.0 << 0.0;
        QTest::newRow("projected: outside the world square") << "3e7,0" << projected << false << 0.0 << 0.0;
        // Northing 0 puts this point on the equator, and the 9000000 of the next row lies in the
        // Arctic, although both eastings are the false easting of their zone.
        QTest::newRow("monte mario 1: far outside italy") << "1500000,0" << mm1 << false << 0.0 << 0.0;
        QTest::newRow("monte mario 2: far outside italy") << "2520000,9000000" << mm2 << false << 0.0 << 0.0;

        // Malformed texts leave the map where it is in every coordinate format.
        const QStringList bad = {"45.5;9.2", "45.5",  "45.5,9.2,0", "a,b",     ",",      "",
                                 "45.5,",    "nan,9", "45,inf",     "1e400,9", "45,5,9", "0x10,9"};
        const QStringList names = {"projected", "lat lon", "monte mario 1", "monte mario 2"};
        // The format value is also the index into names, so these four formats must keep the
        // values 0 to 3 in this order. Twelve texts in four formats make 48 rows.
        for (int format = projected; format <= mm2; ++format) {
            // The texts cover a wrong separator, one or three numbers, missing numbers, words,
            // non-finite values, a number too large for a double (1e400) and hexadecimal. A
            // decimal comma fails too, since "45,5,9" splits into three parts.
            for (const QString& text : bad) {
                QTest::addRow("%s: '%s'", qPrintable(names[format]), qPrintable(text))
                    << text << format << false << 0.0 << 0.0;
            }
        }
        // The three-word format and unknown values are not read as numbers at all.
        QTest::newRow("w3w is no coordinate text")
            << "45.5,9.2" << int(GeneralMapCoords::FormatW3W) << false << 0.0 << 0.0;
        QTest::newRow("unknown format") << "45.5,9.2" << 9 << false << 0.0 << 0.0;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(int, format);
        QFETCH(bool, accepted);
        GeneralMapCoords coords(proj);
        // A recognisable start value shows that a refused text leaves the output point alone.
        const QPointF untouched(-1, -1);
        QPointF out = untouched;
        QCOMPARE(coords.parse(text, format, out), accepted);
        if (!accepted) {
            QCOMPARE(out, untouched);
            return;
        }
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        const QPointF expected = mapOf(latitude, longitude);
        // The tolerance is one millimetre in map metres.
        KPX_COMPARE_FUZZY(out.x(), expected.x(), 1e-3);
        KPX_COMPARE_FUZZY(out.y(), expected.y(), 1e-3);
    }

    // What one format writes, the same format reads back to (about) the same map position.
    void roundTrip_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<double>("tolerance"); // metres, from the decimals of the text
        QTest::newRow("projected") << int(GeneralMapCoords::FormatProjected) << 0.01;
        // Four decimals round by up to 0.00005 degrees, about 5.6 m of map x. In y the map
        // stretches this by 1/cos(latitude), about 1.43 at 45.46 degrees, giving some 8 m, still
        // under 12.
        QTest::newRow("lat lon") << int(GeneralMapCoords::FormatLatLon) << 12.0;
        // Half a centimetre of rounding on the grid grows to about 0.7 cm on the map at these
        // latitudes, which 0.02 covers.
        QTest::newRow("monte mario 1") << int(GeneralMapCoords::FormatMonteMarioZone1) << 0.02;
        QTest::newRow("monte mario 2") << int(GeneralMapCoords::FormatMonteMarioZone2) << 0.02;
    }
    void roundTrip()
    {
        QFETCH(int, format);
        QFETCH(double, tolerance);
        GeneralMapCoords coords(proj);
        // The points run from the north to the south of Italy, and both zones are tried on all
        // three, so a zone is also used outside its own band of longitudes.
        for (const QPointF& map : {mapOf(45.4642, 9.19), mapOf(40.85, 14.27), mapOf(38.12, 13.36)}) {
            const QString text = coords.format(map, format);
            QVERIFY(!text.isEmpty());
            QPointF back;
            QVERIFY2(coords.parse(text, format, back), qPrintable(text));
            KPX_COMPARE_FUZZY(back.x(), map.x(), tolerance);
            KPX_COMPARE_FUZZY(back.y(), map.y(), tolerance);
        }
    }

    void reverseUrl()
    {
        // The base address is static and has to be set before a URL is built; the path and host
        // checks show that the endpoint is added to it.
        GeneralMapCoords::setW3wBaseUrl("https://127.0.0.1:9");
        const QUrl url = GeneralMapCoords::w3wReverseUrl(45.5, 9.2);
        QCOMPARE(url.path(), QString("/v2/reverse"));
        QCOMPARE(url.host(), QString("127.0.0.1"));
        const QUrlQuery query(url);
        const auto items = query.queryItems(QUrl::FullyDecoded);
        QCOMPARE(items.size(), 3);
        // Here latitude comes first, with six decimals instead of the four of the screen text.
        QCOMPARE(items[0], qMakePair(QString("coords"), QString("45.500000,9.200000")));
        QCOMPARE(items[1], qMakePair(QString("key"), QString("M7KQ3WXB")));
        QCOMPARE(items[2], qMakePair(QString("lang"), QString("it")));
        // Values are percent-encoded: the comma too.
        QVERIFY(url.query(QUrl::FullyEncoded).startsWith("coords=45.500000%2C9.200000&"));
    }

    void forwardUrl_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");      // as the server decodes it
        QTest::addColumn<QString>("encodedValue"); // as it travels
        QTest::newRow("plain words") << "indice.tavolo.mela"
                                     << "indice.tavolo.mela"
                                     << "indice.tavolo.mela";
        QTest::newRow("leading slashes dropped") << "///indice.tavolo.mela"
                                                 << "indice.tavolo.mela"
                                                 << "indice.tavolo.mela";
        // The prefix is dropped when it has three slashes; two remain part of the address and
        // travel as %2F%2F.
        QTest::newRow("two slashes kept") << "//a.b.c"
                                          << "//a.b.c"
                                          << "%2F%2Fa.b.c";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("only slashes") << "///"
                                      << ""
                                      << "";
        // Left as they are, & would start a second key parameter, # would end the query, and +
        // could be read as a blank. The accented letter travels as its two UTF-8 bytes, C3 A8.
        QTest::newRow("delimiters and accents") << "a b&key=x+y#z/è"
                                                << "a b&key=x+y#z/è"
                                                << "a%20b%26key%3Dx%2By%23z%2F%C3%A8";
    }
    void forwardUrl()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        QFETCH(QString, encodedValue);
        GeneralMapCoords::setW3wBaseUrl("https://127.0.0.1:9");
        const QUrl url = GeneralMapCoords::w3wForwardUrl(typed);
        QCOMPARE(url.path(), QString("/v2/forward"));
        const QString encoded = url.query(QUrl::FullyEncoded);
        // A single arg call is enough here; a second one would take sequences such as %20 in the
        // inserted value for place markers.
        QCOMPARE(encoded, QString("addr=%1&key=M7KQ3WXB&lang=it&format=json").arg(encodedValue));
        const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0].second, address);
    }

    // Words and position are expected separately, because a body may hold the one without the
    // other.
    void replies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("hasWords");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<double>("lng");
        QTest::addColumn<double>("lat");
        QTest::newRow("reverse") << QByteArray(R"({"words":"indice.tavolo.mela","language":"it"})") << true
                                 << "indice.tavolo.mela" << false << 0.0 << 0.0;
        QTest::newRow("forward") << QByteArray(R"({"words":"a.b.c","geometry":{"lng":9.2,"lat":45.5}})")
                                 << true << "a.b.c" << true << 9.2 << 45.5;
        QTest::newRow("no words") << QByteArray(R"({"status":{"code":300}})") << false << "" << false << 0.0
                                  << 0.0;
        QTest::newRow("geometry without lat")
            << QByteArray(R"({"geometry":{"lng":9.2}})") << false << "" << false << 0.0 << 0.0;
        // Numbers given as strings are refused, not converted, so the position counts as absent.
        QTest::newRow("geometry with text numbers")
            << QByteArray(R"({"geometry":{"lng":"9.2","lat":"45.5"}})") << false << "" << false << 0.0 << 0.0;
        QTest::newRow("geometry not an object")
            << QByteArray(R"({"geometry":[9.2,45.5]})") << false << "" << false << 0.0 << 0.0;
        QTest::newRow("array") << QByteArray(R"([{"words":"a.b.c"}])") << false << "" << false << 0.0 << 0.0;
        QTest::newRow("not json") << QByteArray("<html>busy</html>") << false << "" << false << 0.0 << 0.0;
        // The outer object is one level and the 64 brackets add the rest, 65 in all. Words and
        // geometry are well formed and come first, yet both readers refuse the whole body.
        QTest::newRow("a member nested 65 levels deep")
            << R"({"words":"a.b.c","geometry":{"lng":9.2,"lat":45.5},"x":)" + QByteArray(64, '[') +
                   QByteArray(64, ']') + "}"
            << false << "" << false << 0.0 << 0.0;
        QTest::newRow("empty") << QByteArray() << false << "" << false << 0.0 << 0.0;
    }
    void replies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, hasWords);
        QFETCH(QString, words);
        QFETCH(bool, hasPosition);
        QFETCH(double, lng);
        QFETCH(double, lat);
        QString readWords = "old";
        QCOMPARE(GeneralMapCoords::readW3wWords(body, readWords), hasWords);
        // Without words the caller's string must keep its old value. The two numbers below are
        // compared just for rows that hold a position.
        QCOMPARE(readWords, hasWords ? words : QString("old"));
        double readLng = -1, readLat = -1;
        QCOMPARE(GeneralMapCoords::readW3wPosition(body, readLng, readLat), hasPosition);
        if (hasPosition) {
            QCOMPARE(readLng, lng);
            QCOMPARE(readLat, lat);
        }
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display. The moc output is
// included afterwards because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestGeneralMapCoords)
#include "tst_generalmapcoords.moc"
