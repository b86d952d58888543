// Tile addressing: conversions against known tiles, quadkeys and the tiles covering an area.
#include "TestUtils.h"
#include "TileKey.h"
#include "TileMath.h"

#include <geos/geom/Envelope.h>

#include <QSet>
#include <QtTest>

// Checks Web Mercator tile arithmetic against known tiles: longitude and latitude to column and
// row, tile edges back to degrees, quadkeys, and the list of tiles an area touches. Rows count
// from the north, so a larger latitude gives a smaller row. The table-driven tests come in pairs,
// where the _data slot fills the rows and the slot of the same name fetches one row per run. The
// metatype declaration lets a list of tile keys travel through such a table.
Q_DECLARE_METATYPE(QVector<kpx::TileKey>)

namespace {
// Latitude in degrees where the square Web Mercator world ends, atan(sinh(pi)); row edges 0 and 1
// << z lie on it and on its negative.
const double kMaxLat = 85.0511287798066;
}

class TestTileMath : public QObject
{
    Q_OBJECT

private slots:
    void lonLatToTile_data()
    {
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("lat");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("Milan z15") << 9.19 << 45.4642 << 15 << 17220 << 11727;
        QTest::newRow("Berlin z10") << 13.405 << 52.52 << 10 << 550 << 335;
        QTest::newRow("London z12, west of Greenwich") << -0.1276 << 51.5072 << 12 << 2046 << 1362;
        QTest::newRow("Sydney z8, southern hemisphere") << 151.2093 << -33.8688 << 8 << 235 << 153;
        QTest::newRow("origin z1") << 0.0 << 0.0 << 1 << 1 << 1;
        // Staying 1e-9 below the limit keeps rounding from tipping the row to -1.
        QTest::newRow("world's west edge") << -180.0 << kMaxLat - 1e-9 << 5 << 0 << 0;
        QTest::newRow("east edge is one past the last column") << 180.0 << 0.0 << 3 << 8 << 4;
        // The row scales to about -1.02, so -2 shows rounding down; truncation toward zero would
        // give -1. The conversions do not clamp, tilesInEnvelope does.
        QTest::newRow("beyond the mercator limit leaves the grid") << 0.0 << 89.0 << 2 << 2 << -2;
    }
    void lonLatToTile()
    {
        QFETCH(double, lon);
        QFETCH(double, lat);
        QFETCH(int, zoom);
        QFETCH(int, x);
        QFETCH(int, y);
        QCOMPARE(kpx::lonToTileX(lon, zoom), x);
        QCOMPARE(kpx::latToTileY(lat, zoom), y);
    }

    void poleDoesNotOverflow()
    {
        // tan and 1/cos blow up at the poles; the row must still be a defined number.
        QVERIFY(kpx::latToTileY(90.0, 20) < 0);
        QVERIFY(kpx::latToTileY(-90.0, 20) > (1 << 20));
        QCOMPARE(kpx::lonToTileX(qQNaN(), 3), 0);
    }

    void tileEdges()
    {
        // Index 1 << z is one past the last tile, so its west or north edge is the world's east or
        // south edge.
        for (int z : {0, 1, 7, 19}) {
            QCOMPARE(kpx::tileXToLon(0, z), -180.0);
            QCOMPARE(kpx::tileXToLon(1 << z, z), 180.0);
            KPX_COMPARE_FUZZY(kpx::tileYToLat(0, z), kMaxLat, 1e-9);
            KPX_COMPARE_FUZZY(kpx::tileYToLat(1 << z, z), -kMaxLat, 1e-9);
        }
        // QCOMPARE on doubles uses a relative tolerance, which against 0.0 accepts nothing but
        // zero itself, so a trigonometric result needs the fuzzy macro.
        KPX_COMPARE_FUZZY(kpx::tileYToLat(1, 1), 0.0, 1e-12);
        // Edges map back into the tile they bound.
        QCOMPARE(kpx::lonToTileX(kpx::tileXToLon(17220, 15) + 1e-9, 15), 17220);
        // The nudge is subtracted here because a tile extends south from its north edge, while
        // columns extend east.
        QCOMPARE(kpx::latToTileY(kpx::tileYToLat(11727, 15) - 1e-9, 15), 11727);
    }

    void envelope()
    {
        geos::geom::Envelope world;
        kpx::TileKey{0, 0, 0}.envelope(world);
        QCOMPARE(world.getMinX(), -180.0);
        QCOMPARE(world.getMaxX(), 180.0);
        KPX_COMPARE_FUZZY(world.getMinY(), -kMaxLat, 1e-9);
        KPX_COMPARE_FUZZY(world.getMaxY(), kMaxLat, 1e-9);

        geos::geom::Envelope nw;
        kpx::TileKey{0, 0, 1}.envelope(nw);
        QCOMPARE(nw.getMaxX(), 0.0);
        KPX_COMPARE_FUZZY(nw.getMinY(), 0.0, 1e-12);
    }

    void keyEqualityAndHash()
    {
        const kpx::TileKey a{3, 5, 3};
        kpx::TileKey b{3, 5, 3};
        QVERIFY(a == b);
        QVERIFY(a != (kpx::TileKey{5, 3, 3}));
        QCOMPARE(qHash(a), qHash(kpx::TileKey{5, 3, 3})); // same sum, still distinct keys in a set
        // The extra parentheses keep the commas in braces from splitting the macro's arguments. a
        // and b are equal, so three insertions leave two keys.
        QCOMPARE((QSet<kpx::TileKey>{a, b, {5, 3, 3}}).size(), 2);
        b.clear();
        QVERIFY(b == kpx::TileKey());
    }

    void quadKey_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QString>("key");
        // Each digit is the x bit plus twice the y bit, highest bit first: x 011 and y 101 give 2,
        // 1, 3.
        QTest::newRow("x3 y5 z3") << 3 << 5 << 3 << "213";
        QTest::newRow("first tile z1") << 0 << 0 << 1 << "0";
        QTest::newRow("last tile z1") << 1 << 1 << 1 << "3";
        QTest::newRow("zoom 0") << 0 << 0 << 0 << "";
        QTest::newRow("leading zeros kept") << 1 << 0 << 4 << "0001";
        QTest::newRow("Milan z15") << 17220 << 11727 << 15 << "120221323002322";
    }
    void quadKey()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, zoom);
        QFETCH(QString, key);
        QCOMPARE(kpx::tileQuadKey(x, y, zoom), key);
    }

    void tilesInEnvelope_data()
    {
        QTest::addColumn<double>("minLon");
        QTest::addColumn<double>("minLat");
        QTest::addColumn<double>("maxLon");
        QTest::addColumn<double>("maxLat");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QVector<kpx::TileKey>>("keys");
        QTest::newRow("inside one tile")
            << 9.19 << 45.4642 << 9.195 << 45.466 << 15 << QVector<kpx::TileKey>{{17220, 11727, 15}};
        QTest::newRow("across a column and a row, column by column, north first")
            << -1.0 << -1.0 << 1.0 << 1.0 << 1
            << QVector<kpx::TileKey>{{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
        // Unclamped, longitude 180 gives column 2 and the poles give rows outside 0 to 1.
        QTest::newRow("whole globe clamped to the grid")
            << -180.0 << -90.0 << 180.0 << 90.0 << 1
            << QVector<kpx::TileKey>{{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
        QTest::newRow("east edge clamped")
            << 170.0 << 10.0 << 180.0 << 20.0 << 2 << QVector<kpx::TileKey>{{3, 1, 2}};
        QTest::newRow("zoom 0") << 1.0 << 1.0 << 2.0 << 2.0 << 0 << QVector<kpx::TileKey>{{0, 0, 0}};
    }
    void tilesInEnvelope()
    {
        QFETCH(double, minLon);
        QFETCH(double, minLat);
        QFETCH(double, maxLon);
        QFETCH(double, maxLat);
        QFETCH(int, zoom);
        QFETCH(QVector<kpx::TileKey>, keys);
        // The stale key must be gone afterwards, since the function replaces the list instead of
        // appending to it.
        QVector<kpx::TileKey> out{{9, 9, 9}};
        const geos::geom::Envelope area(minLon, maxLon, minLat, maxLat);
        QCOMPARE(kpx::tilesInEnvelope(out, area, zoom, 1 << zoom), keys.size());
        QCOMPARE(out, keys);
    }

    void emptyAreaGivesNoTiles()
    {
        QVector<kpx::TileKey> out{{1, 1, 1}};
        // A default-constructed GEOS envelope is null, with no bounds to convert.
        QCOMPARE(kpx::tilesInEnvelope(out, geos::geom::Envelope(), 3, 8), 0);
        QVERIFY(out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTileMath)
#include "tst_TileMath.moc"
