/*
 * Exercises SpatialIndex through its public calls under Qt Test: boxes go in by layer and id, and
 * searches, counts and centres are compared with expected values. Each test function builds its
 * own index, so no state passes between tests and they can run in any order. Most contents checks
 * go through searchAll, which returns a layer's findable ids in sorted order. The checks pin down
 * box edges, the layer centre, repeated ids, bulk loading against single inserts, and removal at
 * scale.
 */
#include "GPoint3d.h"
#include "GRect2d.h"
#include "SpatialIndex.h"
#include "TestUtils.h"

#include <geos/geom/Envelope.h>

#include <algorithm>
#include <numeric>
#include <random>

using geos::geom::Envelope;

class TestSpatialIndex : public QObject
{
    Q_OBJECT

private:
    // Sorting makes the result independent of the order in which the index reports hits, so tests
    // can compare whole vectors. Repeated ids stay repeated. The query box must enclose the
    // coordinates used by the tests, here within plus or minus 1e12.
    static std::vector<int> searchAll(const SpatialIndex& index, int layer)
    {
        std::vector<int> ids;
        index.search(layer, Envelope(-1e12, 1e12, -1e12, 1e12), ids);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

private slots:
    void freshIndexIsEmpty()
    {
        SpatialIndex index;
        for (int layer = 0; layer < SpatialIndex::LayerCount; ++layer) {
            QCOMPARE(index.layerCount(layer), 0);
            // A layer that never held anything reports the origin, whereas a cleared one keeps its
            // last centre.
            QCOMPARE(index.layerCentre(layer), QPointF(0, 0));
            QVERIFY(searchAll(index, layer).empty());
        }
    }

    // Qt Test runs this before the function of the same name without the suffix, then calls that
    // function once per row. The column names must match its QFETCH names.
    void searchUsesClosedBoxes_data()
    {
        QTest::addColumn<double>("qxmin");
        QTest::addColumn<double>("qymin");
        QTest::addColumn<double>("qxmax");
        QTest::addColumn<double>("qymax");
        QTest::addColumn<bool>("found");
        // insertPoint (10.5, 20.5) stores the box 9.5..11.5 x 19.5..21.5
        QTest::newRow("upper corner point") << 11.5 << 21.5 << 11.5 << 21.5 << true;
        QTest::newRow("lower corner point") << 9.5 << 19.5 << 9.5 << 19.5 << true;
        // The query spans x 11.5..20 and y 0..20, so it overlaps the box in y but meets it in x
        // only at 11.5.
        QTest::newRow("touching edge") << 11.5 << 0.0 << 20.0 << 20.0 << true;
        QTest::newRow("just outside") << 11.5001 << 21.5001 << 12.0 << 22.0 << false;
        QTest::newRow("far away") << 100.0 << 100.0 << 200.0 << 200.0 << false;
    }
    void searchUsesClosedBoxes()
    {
        QFETCH(double, qxmin);
        QFETCH(double, qymin);
        QFETCH(double, qxmax);
        QFETCH(double, qymax);
        QFETCH(bool, found);
        SpatialIndex index;
        index.insertPoint(0, 7, GPoint3d(10.5, 20.5, 99));
        // The stale ids prove that search replaces the vector's contents: appending would give 42,
        // 43, 7, and a miss must leave it empty.
        std::vector<int> ids{42, 43};
        // Envelope takes both x values before both y values, unlike the column order.
        const int n = index.search(0, Envelope(qxmin, qxmax, qymin, qymax), ids);
        QCOMPARE(n, found ? 1 : 0);
        QCOMPARE(ids, found ? std::vector<int>{7} : std::vector<int>{});
        QPointF c;
        QVERIFY(index.findCentre(0, 7, c));
        QCOMPARE(c, QPointF(10.5, 20.5));
    }

    void centreComesFromFirstInsertIntoEmptyLayer()
    {
        SpatialIndex index;
        index.insertRect(1, 1, GRect2d(100, 200, 102, 202));
        index.insertRect(1, 2, GRect2d(0, 0, 10, 10));
        QCOMPARE(index.layerCentre(1), QPointF(101, 201));
        index.remove(1, 1);
        QCOMPARE(index.layerCentre(1), QPointF(101, 201)); // removal never moves it
        index.clearLayer(1);
        QCOMPARE(index.layerCount(1), 0);
        QCOMPARE(index.layerCentre(1), QPointF(101, 201)); // kept until the next insert
        QVERIFY(searchAll(index, 1).empty());
        // The layer is empty again, so this insert sets the centre: x 4..6 and y 8..10 give (5,
        // 9).
        index.insert(1, 3, Envelope(4, 6, 8, 10));
        QCOMPARE(index.layerCentre(1), QPointF(5, 9));
        QCOMPARE(index.layerCount(0), 0); // layers are independent
    }

    void duplicateIdsAreCountedAndRemovedOneAtATime()
    {
        SpatialIndex index;
        index.insert(2, 5, 0, 0, 1, 1);
        index.insert(2, 5, 0, 0, 1, 1);
        QCOMPARE(index.layerCount(2), 2);
        // The extra parentheses keep the preprocessor from splitting the macro arguments at the
        // comma inside the braces.
        QCOMPARE(searchAll(index, 2), (std::vector<int>{5, 5}));
        index.remove(2, 5);
        QCOMPARE(index.layerCount(2), 1);
        QCOMPARE(searchAll(index, 2), (std::vector<int>{5}));
        index.remove(2, 5);
        QCOMPARE(index.layerCount(2), 0);
        QVERIFY(searchAll(index, 2).empty());
        // The starting value shows that a failed lookup leaves the output point unchanged.
        QPointF c(-1, -1);
        QVERIFY(!index.findCentre(2, 5, c));
        QCOMPARE(c, QPointF(-1, -1));
    }

    void removeOfUnknownIdChangesNothing()
    {
        SpatialIndex index;
        index.insert(0, 1, 0, 0, 1, 1);
        index.remove(0, 2);
        index.remove(1, 1); // held by another layer
        QCOMPARE(index.layerCount(0), 1);
        QCOMPARE(searchAll(index, 0), (std::vector<int>{1}));
    }

    // The rows cover a repeated id, 4, and an inverted box, id 6, whose xmin 7 exceeds its xmax 6.
    void loadLayerActsAsClearAndInserts()
    {
        // Two indexes given the same rows, one inserting them, the other loading them.
        const std::vector<SpatialIndex::Item> items{
            {4, 100, 200, 102, 202}, {9, 0, 0, 10, 10}, {4, 50, 50, 51, 51}, {6, 7, 8, 6, 8}};
        SpatialIndex inserted;
        SpatialIndex loaded;
        for (SpatialIndex* index : {&inserted, &loaded}) {
            index->insert(8, 1, 0, 0, 1, 1); // an older entry, gone with the rebuild
            index->insert(7, 2, 3, 3, 4, 4); // another layer, untouched
        }
        inserted.clearLayer(8);
        for (const SpatialIndex::Item& i : items)
            inserted.insert(8, i.id, i.xmin, i.ymin, i.xmax, i.ymax);
        loaded.loadLayer(8, items);

        for (const SpatialIndex* index : {&inserted, &loaded}) {
            QCOMPARE(index->layerCount(8), 4); // the empty box counts, as an insert counts it
            QCOMPARE(index->layerCentre(8), QPointF(101, 201));
            // Three ids against a count of four: id 6 has an empty box, which no search meets.
            QCOMPARE(searchAll(*index, 8), (std::vector<int>{4, 4, 9}));
            QCOMPARE(searchAll(*index, 7), (std::vector<int>{2}));
            QPointF c;
            QVERIFY(index->findCentre(8, 4, c));
            QCOMPARE(c, QPointF(101, 201)); // the first box of a repeated id
        }
        loaded.remove(8, 4);
        QCOMPARE(loaded.layerCount(8), 3);
        std::vector<int> ids;
        // This is exactly the first box of id 4; the remaining boxes lie at 0..10 and 50..51,
        // outside it.
        loaded.search(8, Envelope(100, 102, 200, 202), ids);
        QVERIFY(ids.empty()); // its first box went; the second stays
        QCOMPARE(searchAll(loaded, 8), (std::vector<int>{4, 9}));

        loaded.loadLayer(8, {});
        QCOMPARE(loaded.layerCount(8), 0);
        QCOMPARE(loaded.layerCentre(8), QPointF(101, 201)); // kept until the next insert, as after a clear
        QVERIFY(searchAll(loaded, 8).empty());
    }

    void manyRemovalsKeepTheTreeConsistent()
    {
        // Removal goes by each id's own box: after removing a random half of a large
        // layer, exactly the other half is still found, each at its own place.
        SpatialIndex index;
        const int n = 20000;
        std::mt19937 rng(12345);
        std::uniform_real_distribution<double> coord(0, 100000);
        // One extra slot lets ids 1..n index the vector directly; slot 0 stays unused.
        std::vector<std::pair<double, double>> pos(n + 1);
        for (int id = 1; id <= n; ++id) {
            pos[id] = {coord(rng), coord(rng)};
            index.insertPoint(0, id, GPoint3d(pos[id].first, pos[id].second, 0));
        }
        std::vector<int> order(n);
        std::iota(order.begin(), order.end(), 1);
        std::shuffle(order.begin(), order.end(), rng);
        for (int i = 0; i < n / 2; ++i)
            index.remove(0, order[i]);
        QCOMPARE(index.layerCount(0), n / 2);
        // The first half of the shuffled order was removed, so the second half lists the
        // survivors.
        std::vector<int> expected(order.begin() + n / 2, order.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(searchAll(index, 0), expected);
        // Stepping by 997 samples 11 survivors, from position 10000 to 19970, rather than querying
        // each one.
        for (int i = n / 2; i < n; i += 997) {
            const int id = order[i];
            std::vector<int> ids;
            // A zero-size query at the inserted point may also meet a neighbour's box, so the
            // check looks for the id among the hits instead of expecting it alone.
            index.search(0, Envelope(pos[id].first, pos[id].first, pos[id].second, pos[id].second), ids);
            QVERIFY(std::find(ids.begin(), ids.end(), id) != ids.end());
        }
    }
};

// The tests need no application object or event loop. The moc output is included below because the
// Q_OBJECT class is defined in a source file, not a header.
QTEST_APPLESS_MAIN(TestSpatialIndex)
#include "tst_SpatialIndex.moc"
