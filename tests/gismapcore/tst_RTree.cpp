// R-tree index: closed-box searches, splits, removal with re-insertion of orphaned entries, the
// search call-back that stops, and agreement with a brute-force scan after random edits.

#include "RTree.h"

#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <vector>

using Tree = RTree<int, double, 2, double, 8, 4>;

// Walks the tree's nodes to check its shape; befriended by RTree.
struct RTreeInspector
{
    // Copies plain numbers out of the tree, so a Shape taken before an edit keeps the old values
    // and must be taken again afterwards.
    struct Shape
    {
        int rootLevel = 0;
        int rootCount = 0;
        // Stays empty while the root is a leaf, because a leaf has no child nodes.
        QVector<int> childCounts; // branch counts of the root's children, in slot order
    };

    // Reads the root without a null check, so the tree must own a root node even when it holds no
    // entry; removeAllStartsAgain() relies on that.
    template <class T> static Shape shape(const T& tree)
    {
        Shape s;
        s.rootLevel = tree.m_root->level;
        s.rootCount = tree.m_root->count;
        if (tree.m_root->isInternal()) {
            for (int i = 0; i < tree.m_root->count; ++i)
                s.childCounts << tree.m_root->child[i]->count;
        }
        return s;
    }

    // Returns an empty text when every invariant holds, else what is wrong.
    template <class T> static QString check(const T& tree)
    {
        // checkNode() exempts the root from the minimum fill, so this case needs its own test: an
        // internal root with one branch is a level that serves no purpose, and removal has to
        // replace it by its child.
        if (tree.m_root->isInternal() && tree.m_root->count < 2)
            return "internal root with fewer than two branches";
        return checkNode<T>(tree.m_root, true);
    }

    // Goes depth first and hands the first problem straight up, so the text describes one fault
    // and not a list. As each step down must lower the level by exactly one, nodes at the same
    // depth share the same level.
    template <class T> static QString checkNode(const typename T::Node* node, bool isRoot)
    {
        // For the Tree used here a node other than the root must hold 4 to 8 branches; the root
        // may hold fewer, down to none in an empty tree.
        if (node->count > T::MAXNODES || (!isRoot && node->count < T::MINNODES))
            return QString("node of level %1 holds %2 branches").arg(node->level).arg(node->count);
        // Slots past count must read as NaN. A comparison with NaN is false, so a stale slot
        // cannot pass an overlap test written with <=, even if a loop runs over all the slots.
        for (int i = node->count; i < T::MAXNODES; ++i) {
            const auto r = T::rectAt(node, i);
            if (!std::isnan(r.min[0]) || !std::isnan(r.max[1]))
                return QString("unused slot %1 of level %2 still holds a box").arg(i).arg(node->level);
        }
        if (!node->isInternal())
            return QString();
        // Tests that each branch box contains the boxes one level down. A search that descends by
        // branch boxes would miss an entry sticking out of its cover. Only containment is tested:
        // a cover larger than necessary passes.
        for (int i = 0; i < node->count; ++i) {
            const auto cover = T::rectAt(node, i);
            const auto* child = node->child[i];
            if (child->level != node->level - 1)
                return QString("child level %1 under level %2").arg(child->level).arg(node->level);
            for (int j = 0; j < child->count; ++j) {
                const auto r = T::rectAt(child, j);
                for (int d = 0; d < 2; ++d) {
                    if (r.min[d] < cover.min[d] || r.max[d] > cover.max[d])
                        return QString("branch box of level %1 does not cover its child").arg(node->level);
                }
            }
            // The <T> has to be spelled out, because T appears in the parameter only as T::Node,
            // from which the compiler cannot deduce it.
            const QString problem = checkNode<T>(child, false);
            if (!problem.isEmpty())
                return problem;
        }
        return QString();
    }
};

namespace {

// An aggregate, so the tests fill it by position: {minX, minY, maxX, maxY, id}. Changing the order
// of the fields would silently change the meaning of every such list.
struct Box
{
    double minX, minY, maxX, maxY;
    int id;
};

void insertBox(Tree& tree, const Box& b)
{
    const double mn[2] = {b.minX, b.minY};
    const double mx[2] = {b.maxX, b.maxY};
    tree.insert(mn, mx, b.id);
}

// The result reads the other way round from what the name suggests: false means an entry was
// removed, true means none was found. removeCases() pins both answers down.
bool removeBox(Tree& tree, const Box& b)
{
    const double mn[2] = {b.minX, b.minY};
    const double mx[2] = {b.maxX, b.maxY};
    return tree.remove(mn, mx, b.id);
}

// The order in which the tree reports ids depends on how its nodes were split, so the list is
// sorted before it is compared. Ids stored twice are listed twice.
QVector<int> searchIds(const Tree& tree, double minX, double minY, double maxX, double maxY)
{
    const double mn[2] = {minX, minY};
    const double mx[2] = {maxX, maxY};
    QVector<int> ids;
    const int found = tree.search(mn, mx, [&ids](int id) {
        ids << id;
        // Answering true keeps the search going; false would end it.
        return true;
    });
    // No test stores the id -999, so a wrong count shows up as a mismatch in whichever comparison
    // called this function.
    if (found != ids.size())
        return {-999}; // the count must match the call-backs made
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The reference answer for the tree: a plain scan with closed intervals, so touching counts as
// meeting. For a box over x 0..10 and a query over x 10..15, 0 <= 15 and 10 <= 10 both hold, hence
// a hit. Sorted like searchIds() so that the two lists compare directly.
QVector<int> bruteForce(const std::vector<Box>& boxes, double minX, double minY, double maxX, double maxY)
{
    QVector<int> ids;
    for (const Box& b : boxes) {
        if (b.minX <= maxX && minX <= b.maxX && b.minY <= maxY && minY <= b.maxY)
            ids << b.id;
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A query from -kInf to kInf meets every finite box, whatever its coordinates, and so lists the
// whole content of a tree.
const double kInf = std::numeric_limits<double>::infinity();

} // namespace

// Qt Test runs each private slot as a test and calls it once per row of the table that the slot of
// the same name with _data fills. Each test builds its own Tree, so none depends on another having
// run.
class TestRTree : public QObject
{
    Q_OBJECT

private slots:
    void emptyTree();
    void closedBoxes_data();
    void closedBoxes();
    void nineEntriesSplitTheRoot();
    void callbackStopsTheSearch_data();
    void callbackStopsTheSearch();
    void removeCases();
    void removeUntilUnderflowReinsertsOrphans();
    void randomEditsAgreeWithBruteForce();
    void removeAllStartsAgain();
    void emptyBoxesAreNotInserted_data();
    void emptyBoxesAreNotInserted();
    void loadPacksTheEntries_data();
    void loadPacksTheEntries();
};

void TestRTree::emptyTree()
{
    Tree tree;
    int calls = 0;
    const double mn[2] = {-kInf, -kInf};
    const double mx[2] = {kInf, kInf};
    // The comma expression counts the call and then answers true, so the search would continue if
    // there were anything to report.
    QCOMPARE(tree.search(mn, mx, [&calls](int) { return ++calls, true; }), 0);
    QCOMPARE(calls, 0);
    // True is the answer for nothing found, not for success.
    QCOMPARE(tree.remove(mn, mx, 1), true);
}

// A query is given as minX, minY, maxX, maxY. The expected ids must be in ascending order, since
// searchIds() sorts what it returns.
void TestRTree::closedBoxes_data()
{
    QTest::addColumn<QVector<double>>("query");
    QTest::addColumn<QVector<int>>("expected");

    // Fixture: 1 = [0,0..10,10], 2 = point (20,20), 3 = [30,0..40,5]
    QTest::newRow("inside box 1") << QVector<double>{2, 2, 3, 3} << QVector<int>{1};
    QTest::newRow("shares right edge of 1") << QVector<double>{10, 2, 15, 3} << QVector<int>{1};
    QTest::newRow("shares a corner of 1") << QVector<double>{-5, -5, 0, 0} << QVector<int>{1};
    // The counterpart of the shared edge: 10.000001 <= 10 fails, so the smallest step outside the
    // box already misses it.
    QTest::newRow("just beyond 1") << QVector<double>{10.000001, 0, 15, 10} << QVector<int>{};
    QTest::newRow("edge through the point") << QVector<double>{15, 20, 25, 30} << QVector<int>{2};
    QTest::newRow("corner on the point") << QVector<double>{20, 20, 21, 21} << QVector<int>{2};
    QTest::newRow("point query on the point") << QVector<double>{20, 20, 20, 20} << QVector<int>{2};
    QTest::newRow("gap between all") << QVector<double>{11, 11, 19, 19} << QVector<int>{};
    QTest::newRow("everything") << QVector<double>{-kInf, -kInf, kInf, kInf} << QVector<int>{1, 2, 3};
    // The query has no height. The line y=5 runs through the middle of box 1 and along the top
    // edge of box 3, where 5 <= 5 still counts as a meeting.
    QTest::newRow("spans 1 and 3 along y=5") << QVector<double>{5, 5, 35, 5} << QVector<int>{1, 3};
}

void TestRTree::closedBoxes()
{
    QFETCH(QVector<double>, query);
    QFETCH(QVector<int>, expected);

    Tree tree;
    insertBox(tree, {0, 0, 10, 10, 1});
    insertBox(tree, {20, 20, 20, 20, 2});
    insertBox(tree, {30, 0, 40, 5, 3});
    QCOMPARE(searchIds(tree, query[0], query[1], query[2], query[3]), expected);
}

void TestRTree::nineEntriesSplitTheRoot()
{
    // Four boxes on the left and five far to the right: the split must keep each cluster together.
    Tree tree;
    // The boxes start at x = 0, 1, 2, 3 and then at 1004 to 1007, which leaves a wide gap between
    // the two groups.
    for (int i = 0; i < 8; ++i) {
        const double x = i < 4 ? i : 1000 + i;
        insertBox(tree, {x, 0, x + 0.5, 0.5, i});
    }
    // Eight entries are exactly what one node holds, so the root is still a leaf.
    QCOMPARE(RTreeInspector::shape(tree).rootLevel, 0);
    QCOMPARE(RTreeInspector::shape(tree).rootCount, 8);

    // The ninth entry overflows the leaf: it splits in two and a new root at level 1 takes both
    // halves.
    insertBox(tree, {1010, 0, 1010.5, 0.5, 8});
    const RTreeInspector::Shape s = RTreeInspector::shape(tree);
    QCOMPARE(s.rootLevel, 1);
    QCOMPARE(s.rootCount, 2);
    // Which half lands in which slot is left open, hence the sort. With at least 4 entries per
    // node, nine can only divide into 4 and 5.
    QVector<int> counts = s.childCounts;
    std::sort(counts.begin(), counts.end());
    QCOMPARE(counts, (QVector<int>{4, 5}));
    QCOMPARE(searchIds(tree, -1, -1, 10, 1), (QVector<int>{0, 1, 2, 3}));
    QCOMPARE(searchIds(tree, 999, -1, 2000, 1), (QVector<int>{4, 5, 6, 7, 8}));
    QCOMPARE(RTreeInspector::check(tree), QString());
}

void TestRTree::callbackStopsTheSearch_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("stopAfter"); // calls answered true before the first false
    QTest::addColumn<int>("expected");

    QTest::newRow("stop at first, small tree") << 5 << 0 << 1;
    // 500 entries need at least 63 leaves and 8 nodes above them, so the root is at level 2 or
    // higher. A false given in a leaf must therefore also end the loops over the siblings on the
    // levels above.
    QTest::newRow("stop at first, deep tree") << 500 << 0 << 1;
    // The call that answers false is counted too: nine calls answer true, the tenth stops the
    // search, and the result is 10.
    QTest::newRow("stop at tenth, deep tree") << 500 << 9 << 10;
    QTest::newRow("never stops") << 500 << 10000 << 500;
}

void TestRTree::callbackStopsTheSearch()
{
    QFETCH(int, entries);
    QFETCH(int, stopAfter);
    QFETCH(int, expected);

    Tree tree;
    // Lays the boxes out on a grid 25 wide: entry 499 sits at column 24, row 19. The query from -1
    // to 100 covers them all, so the call-back alone limits the count.
    for (int i = 0; i < entries; ++i)
        insertBox(tree, {double(i % 25), double(i / 25), i % 25 + 0.5, i / 25 + 0.5, i});
    const double mn[2] = {-1, -1};
    const double mx[2] = {100, 100};
    int calls = 0;
    // The old value of calls is compared, so with stopAfter 0 the first call already answers
    // false, yet calls ends at 1.
    const int found = tree.search(mn, mx, [&](int) { return calls++ < stopAfter; });
    QCOMPARE(found, expected);
    QCOMPARE(calls, expected);
    // Without a call-back the search only counts.
    QCOMPARE(tree.search(mn, mx, Tree::Callback()), entries);
}

void TestRTree::removeCases()
{
    Tree tree;
    insertBox(tree, {0, 0, 1, 1, 1});
    insertBox(tree, {5, 5, 6, 6, 2});
    insertBox(tree, {5, 5, 6, 6, 2}); // the same id twice

    // A box that does not meet the entry's box finds nothing and changes nothing.
    QCOMPARE(removeBox(tree, {2, 2, 3, 3, 1}), true);
    QCOMPARE(searchIds(tree, -10, -10, 10, 10), (QVector<int>{1, 2, 2}));

    // An id that is not stored under the box.
    QCOMPARE(removeBox(tree, {0, 0, 1, 1, 7}), true);

    // A box that merely meets the entry's box is enough to remove it.
    QCOMPARE(removeBox(tree, {0.5, 0.5, 0.5, 0.5, 1}), false);
    // Removal goes by id among the boxes that meet the given one; the point (0.5, 0.5) lies inside
    // entry 1, which is enough.
    QCOMPARE(searchIds(tree, -10, -10, 10, 10), (QVector<int>{2, 2}));

    // An id stored twice loses one entry per removal.
    QCOMPARE(removeBox(tree, {5, 5, 6, 6, 2}), false);
    QCOMPARE(searchIds(tree, -10, -10, 10, 10), (QVector<int>{2}));
    QCOMPARE(removeBox(tree, {5, 5, 6, 6, 2}), false);
    QCOMPARE(searchIds(tree, -10, -10, 10, 10), (QVector<int>{}));
    QCOMPARE(removeBox(tree, {5, 5, 6, 6, 2}), true);
}

void TestRTree::removeUntilUnderflowReinsertsOrphans()
{
    Tree tree;
    std::vector<Box> boxes;
    for (int i = 0; i < 9; ++i) {
        const double x = i < 4 ? i : 1000 + i;
        boxes.push_back({x, 0, x + 0.5, 0.5, i});
        insertBox(tree, boxes.back());
    }
    // The left leaf holds 0..3; removing one leaves 3, below the minimum: the leaf is detached,
    // its 3 entries go into the other leaf, and the root, left with one branch, gives way to it.
    QCOMPARE(removeBox(tree, boxes[0]), false);
    // The vector mirrors the tree and has to lose the same box, otherwise bruteForce() would
    // expect an id that is gone.
    boxes.erase(boxes.begin());
    QCOMPARE(searchIds(tree, -kInf, -kInf, kInf, kInf), bruteForce(boxes, -kInf, -kInf, kInf, kInf));
    QCOMPARE(RTreeInspector::check(tree), QString());
    QCOMPARE(RTreeInspector::shape(tree).rootLevel, 0);
    // The 5 entries of the right leaf and the 3 orphans make 8, which just fits one node, so no
    // new split follows.
    QCOMPARE(RTreeInspector::shape(tree).rootCount, 8);
    QCOMPARE(searchIds(tree, 0, 0, 4, 1), (QVector<int>{1, 2, 3}));

    // Keep removing: every remaining id stays reachable and the shape stays sound.
    while (!boxes.empty()) {
        // Taking the middle box each time avoids emptying the tree strictly from one end.
        const Box b = boxes[boxes.size() / 2];
        QCOMPARE(removeBox(tree, b), false);
        boxes.erase(boxes.begin() + boxes.size() / 2);
        QCOMPARE(searchIds(tree, -kInf, -kInf, kInf, kInf), bruteForce(boxes, -kInf, -kInf, kInf, kInf));
        QCOMPARE(RTreeInspector::check(tree), QString());
    }
    QCOMPARE(RTreeInspector::shape(tree).rootLevel, 0);
}

void TestRTree::randomEditsAgreeWithBruteForce()
{
    // The fixed seed makes each run produce the same boxes and edits, so a failure can be
    // repeated.
    QRandomGenerator rng(20240611);
    // About one box in four gets no width. The draws are separate declarations in a fixed order;
    // moving them would change the whole sequence that follows.
    auto randomBox = [&rng](int id) {
        const double x = rng.bounded(1000.0), y = rng.bounded(1000.0);
        const double w = rng.bounded(4) == 0 ? 0.0 : rng.bounded(30.0); // some point boxes
        const double h = rng.bounded(30.0);
        return Box{x, y, x + w, y + h, id};
    };

    Tree tree;
    std::vector<Box> boxes;
    for (int i = 0; i < 3000; ++i) {
        boxes.push_back(randomBox(i));
        insertBox(tree, boxes.back());
    }
    QCOMPARE(RTreeInspector::check(tree), QString());
    // Even with full nodes 3000 entries need 375 leaves, then 47 nodes, then 6, then a root, which
    // puts the root at level 3.
    QVERIFY(RTreeInspector::shape(tree).rootLevel >= 3); // deep enough to exercise internal splits

    // Interleave removals (which orphan leaves and internal nodes) with inserts.
    int nextId = 3000;
    // Each round removes one box and every third adds one: 3000 - 2500 + 834 leaves 1334 boxes, so
    // the vector is never empty when a position is drawn.
    for (int round = 0; round < 2500; ++round) {
        const int at = int(rng.bounded(quint32(boxes.size())));
        QCOMPARE(removeBox(tree, boxes[at]), false);
        boxes.erase(boxes.begin() + at);
        if (round % 3 == 0) {
            boxes.push_back(randomBox(nextId++));
            insertBox(tree, boxes.back());
        }
        // The check walks the whole tree, so it runs in ten of the 2500 rounds only.
        if (round % 250 == 0)
            QCOMPARE(RTreeInspector::check(tree), QString());
    }
    QCOMPARE(RTreeInspector::check(tree), QString());

    for (int q = 0; q < 200; ++q) {
        // Corners range from -50 to 1050, so some queries lie partly or wholly outside the area
        // the boxes were drawn from.
        const double x = rng.bounded(1100.0) - 50, y = rng.bounded(1100.0) - 50;
        const double w = rng.bounded(200.0), h = rng.bounded(200.0);
        QCOMPARE(searchIds(tree, x, y, x + w, y + h), bruteForce(boxes, x, y, x + w, y + h));
    }
    QCOMPARE(searchIds(tree, -kInf, -kInf, kInf, kInf), bruteForce(boxes, -kInf, -kInf, kInf, kInf));
}

void TestRTree::removeAllStartsAgain()
{
    Tree tree;
    for (int i = 0; i < 100; ++i)
        insertBox(tree, {double(i), 0, i + 1.0, 1, i});
    // A hundred entries do not fit one node, so whole levels have to go. What remains must be a
    // usable empty leaf as root, as the insert below shows.
    tree.removeAll();
    QCOMPARE(searchIds(tree, -kInf, -kInf, kInf, kInf), QVector<int>{});
    QCOMPARE(RTreeInspector::shape(tree).rootLevel, 0);
    insertBox(tree, {3, 3, 4, 4, 77});
    QCOMPARE(searchIds(tree, 0, 0, 10, 10), QVector<int>{77});
}

void TestRTree::emptyBoxesAreNotInserted_data()
{
    QTest::addColumn<QVector<double>>("box");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("null envelope (min above max)") << QVector<double>{0, 0, -1, -1};
    QTest::newRow("inverted in y only") << QVector<double>{0, 5, 10, 4};
    QTest::newRow("not a number") << QVector<double>{nan, nan, nan, nan};
    // With NaN both min > max and min <= max are false, so a check for min > max alone would let
    // this box in.
    QTest::newRow("one NaN corner") << QVector<double>{0, 0, nan, 10};
}

void TestRTree::emptyBoxesAreNotInserted()
{
    QFETCH(QVector<double>, box);

    Tree tree;
    insertBox(tree, {0, 0, 1, 1, 1});
    insertBox(tree, {box[0], box[1], box[2], box[3], 2});
    QCOMPARE(searchIds(tree, -kInf, -kInf, kInf, kInf), QVector<int>{1});
    // If stored, the inverted boxes would meet this query: for {0, 0, -1, -1} both 0 <= 5 and -5
    // <= -1 hold. Their absence thus shows that they were refused on insertion.
    QCOMPARE(searchIds(tree, -5, -5, 5, 5), QVector<int>{1});
}

void TestRTree::loadPacksTheEntries_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("rootLevel"); // the least height that holds them: the nodes come out full

    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one leaf") << 8 << 0;
    QTest::newRow("one more than a leaf") << 9 << 1;
    // 65 entries need 9 leaves, one more than a single node can point to, hence level 2. Filling
    // eight leaves would leave one entry for the ninth, below the minimum of 4, so the last nodes
    // must share their entries.
    QTest::newRow("uneven last node") << 65 << 2;
    QTest::newRow("deep") << 3000 << 3;
}

void TestRTree::loadPacksTheEntries()
{
    QFETCH(int, entries);
    QFETCH(int, rootLevel);

    QRandomGenerator rng(20240612);
    std::vector<Box> boxes;
    std::vector<Tree::Entry> load;
    for (int i = 0; i < entries; ++i) {
        const double x = rng.bounded(1000.0), y = rng.bounded(1000.0);
        // Some point boxes and, every fiftieth, the box of an earlier id again.
        const Box b{x, y, x + (i % 4 == 0 ? 0.0 : rng.bounded(30.0)), y + rng.bounded(30.0),
                    i % 50 == 49 ? i - 7 : i};
        // Entry 49 carries id 42, and so on every fifty, each with a box of its own. The same id
        // then appears twice in both lists.
        boxes.push_back(b);
        load.push_back(Tree::Entry{{b.minX, b.minY}, {b.maxX, b.maxY}, b.id});
    }
    // An empty box is left out, as insert() leaves it out.
    load.push_back(Tree::Entry{{5, 5}, {4, 4}, -1});

    Tree tree;
    insertBox(tree, {-100, -100, -99, -99, -2}); // replaced by the load
    tree.load(load);
    QCOMPARE(RTreeInspector::check(tree), QString());
    QCOMPARE(RTreeInspector::shape(tree).rootLevel, rootLevel);
    // The box with id -2 and the empty one with id -1 are not in the vector, so this fails if
    // either is found.
    QCOMPARE(searchIds(tree, -kInf, -kInf, kInf, kInf), bruteForce(boxes, -kInf, -kInf, kInf, kInf));
    for (int q = 0; q < 100; ++q) {
        const double x = rng.bounded(1100.0) - 50, y = rng.bounded(1100.0) - 50;
        const double w = rng.bounded(200.0), h = rng.bounded(200.0);
        QCOMPARE(searchIds(tree, x, y, x + w, y + h), bruteForce(boxes, x, y, x + w, y + h));
    }

    // A packed tree takes later edits like any other.
    for (int round = 0; round < entries / 2; ++round) {
        const int at = int(rng.bounded(quint32(boxes.size())));
        QCOMPARE(removeBox(tree, boxes[at]), false);
        boxes.erase(boxes.begin() + at);
        if (round % 2 == 0) {
            // Ids from 100000 up stay clear of those loaded. The boxes form a row at y 500..501,
            // each touching the next possible one at its edge or leaving a gap.
            boxes.push_back(Box{double(round), 500, round + 1.0, 501, 100000 + round});
            insertBox(tree, boxes.back());
        }
    }
    QCOMPARE(RTreeInspector::check(tree), QString());
    QCOMPARE(searchIds(tree, -kInf, -kInf, kInf, kInf), bruteForce(boxes, -kInf, -kInf, kInf, kInf));
}

// The index needs no window system, so the test runs with a plain core application.
QTEST_GUILESS_MAIN(TestRTree)
#include "tst_RTree.moc"
