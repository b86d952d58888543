// The label engine's R-tree: splits, inclusive overlap, the search stop rule, removal with
// reinsertion.

#include "RTree.h"

#include <QtTest>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

using Tree = lbl::RTree<int*>;

namespace {

// A rectangle as the tree takes it, x at index 0 and y at index 1. It is kept because removal
// needs the box the entry was inserted with.
struct Box
{
    double min[2];
    double max[2];
};

// Collects into a set, so results compare without regard to the order in which the tree visits
// them. The default range covers all the coordinates used in these tests.
std::set<int*> findAll(const Tree& tree, double lo = -1e9, double hi = 1e9)
{
    const double min[2] = {lo, lo}, max[2] = {hi, hi};
    std::set<int*> found;
    tree.search(min, max, [&](int* data) {
        found.insert(data);
        return true;
    });
    return found;
}

} // namespace

class TestRTree : public QObject
{
    Q_OBJECT

private slots:
    void ninthEntrySplitsTheRoot()
    {
        Tree tree;
        // Only the addresses serve as entries; the values are never read, so they need no initial
        // value here.
        int values[9];
        for (int i = 0; i < 9; ++i) {
            const double min[2] = {i * 10.0, 0}, max[2] = {i * 10.0 + 5, 5};
            tree.insert(min, max, &values[i]);
            // Eight entries fit in a root that is itself a leaf; the ninth splits it and puts a
            // new root at level 1.
            QCOMPARE(tree.rootLevel(), i < 8 ? 0 : 1);
        }
        const std::vector<int> leaves = tree.leafSizes();
        QCOMPARE(static_cast<int>(leaves.size()), 2);
        // With nine entries and at least four in each leaf, the split can only be 4 and 5.
        QVERIFY(leaves[0] >= 4 && leaves[1] >= 4);
        QCOMPARE(findAll(tree).size(), std::size_t(9));
    }

    void searchStopsWhenTheCallbackSaysSo()
    {
        Tree tree;
        int values[20];
        for (int i = 0; i < 20; ++i) {
            const double min[2] = {double(i), 0}, max[2] = {i + 0.5, 1};
            tree.insert(min, max, &values[i]);
        }
        const double min[2] = {-100, -100}, max[2] = {100, 100};
        int calls = 0;
        // The entry at which the callback stops the search is counted too, hence 1 and not 0.
        QCOMPARE(tree.search(min, max,
                             [&](int*) {
                                 ++calls;
                                 return false;
                             }),
                 1);
        QCOMPARE(calls, 1);
        QCOMPARE(tree.search(min, max, [](int*) { return true; }), 20);
    }

    void overlapIsInclusive_data()
    {
        QTest::addColumn<double>("qx");
        QTest::addColumn<bool>("found");
        QTest::newRow("touching edge") << 10.0 << true;
        QTest::newRow("just apart") << 10.000001 << false;
    }
    void overlapIsInclusive()
    {
        QFETCH(double, qx);
        QFETCH(bool, found);
        Tree tree;
        int value = 0;
        const double min[2] = {0, 0}, max[2] = {10, 10};
        tree.insert(min, max, &value);
        // In y the query lies well inside the box, so x alone decides: the box ends at 10 and the
        // query starts at qx.
        const double qmin[2] = {qx, 5}, qmax[2] = {qx + 3, 6};
        QCOMPARE(tree.search(qmin, qmax, [](int*) { return true; }) == 1, found);
    }

    void removingAnAbsentEntryChangesNothing()
    {
        Tree tree;
        int values[12], stranger = 0;
        for (int i = 0; i < 12; ++i) {
            const double min[2] = {double(i), double(i)}, max[2] = {i + 1.0, i + 1.0};
            tree.insert(min, max, &values[i]);
        }
        // This box covers all twelve entries, so the tree has to tell them from the stranger by
        // pointer; the box alone would match.
        const double min[2] = {0, 0}, max[2] = {20, 20};
        tree.remove(min, max, &stranger);
        QCOMPARE(findAll(tree).size(), std::size_t(12));
    }

    void removalKeepsEveryOtherEntryFindable_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("count");
        // More entries make a taller tree, so removal has to work through more levels. The fixed
        // seeds repeat a run with the same standard library.
        QTest::newRow("small") << 1u << 12;
        QTest::newRow("two levels") << 7u << 100;
        QTest::newRow("three levels") << 42u << 700;
    }
    void removalKeepsEveryOtherEntryFindable()
    {
        QFETCH(unsigned, seed);
        QFETCH(int, count);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> coordinate(0, 1000);
        // Sized once and never grown, since the tree holds the addresses of its elements.
        std::vector<int> values(count);
        std::vector<Box> boxes(count);
        Tree tree;
        for (int i = 0; i < count; ++i) {
            const double x = coordinate(random), y = coordinate(random);
            boxes[i] = Box{{x, y}, {x + 5, y + 3}};
            tree.insert(boxes[i].min, boxes[i].max, &values[i]);
        }
        std::vector<int> order(count);
        for (int i = 0; i < count; ++i)
            order[i] = i;
        // A random removal order empties leaves all over the tree rather than in the order of
        // insertion.
        std::shuffle(order.begin(), order.end(), random);
        std::set<int*> remaining;
        for (int& v : values)
            remaining.insert(&v);
        // Removing entries one by one makes leaves underflow and their entries go back in.
        for (int n = 0; n < count; ++n) {
            const int i = order[n];
            tree.remove(boxes[i].min, boxes[i].max, &values[i]);
            remaining.erase(&values[i]);
            // Searching the whole tree after each removal would be slow, so every seventh is
            // checked, and the last: 101 checks for 700 entries.
            if (n % 7 == 0 || n == count - 1)
                QCOMPARE(findAll(tree), remaining);
        }
        for (int i : order) {
            std::set<int*> found;
            tree.search(boxes[i].min, boxes[i].max, [&](int* d) {
                found.insert(d);
                return true;
            });
            QVERIFY(!found.count(&values[i]));
        }
        QCOMPARE(tree.rootLevel(), 0);
        // The emptied tree has shrunk back to a single leaf without entries, as its root level of
        // 0 also shows.
        QCOMPARE(tree.leafSizes(), std::vector<int>{0});
    }
};

QTEST_GUILESS_MAIN(TestRTree)
#include "tst_rtree.moc"
