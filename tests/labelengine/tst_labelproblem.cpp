// The placement problem: what a run keeps of each part's candidates, the reduction, the greedy
// solution, its evaluation, and the search on small cases.

#include "LabelEngine.h"
#include "LabelProblem.h"
#include "Layer.h"

#include "LabelTestHelpers.h"
#include "TestUtils.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using labeltest::StreamCapture;
using labeltest::WktGeometry;

namespace {

const double Area[4] = {0, 0, 100, 100};

} // namespace

// Test fixture for building and solving a placement problem. Tests create layers with layer(),
// fill them with add(), then call build() and look into the public tables of the result. Qt Test
// runs init() before and cleanup() after each test function and each data row, so no engine, layer
// or geometry carries over from one row to the next.
class TestLabelProblem : public QObject
{
    Q_OBJECT

    std::unique_ptr<lbl::LabelEngine> m_engine;
    // Owns the geometries, since add() hands only raw pointers to the layers. Each sits in its own
    // unique_ptr, so a growing vector never moves a geometry that a layer was given.
    std::vector<std::unique_ptr<WktGeometry>> m_geometries;
    // Layer names and priorities passed to build(), in creation order. Only layer() fills it, so a
    // layer created directly on the engine would not be in it.
    lbl::LabelProblem::LayerSnapshot m_snapshot;

    lbl::Layer* layer(const char* name, int layout = 0, bool blocks = false, bool labelled = true,
                      double priority = 1)
    {
        lbl::Layer* l = m_engine->createLayer(name, -1, -1, layout, 0, priority, blocks, true, labelled);
        // The priority is read back from the layer instead of taken from the argument, so the
        // snapshot carries the value the layer really holds.
        m_snapshot.emplace_back(name, l->priority());
        return l;
    }
    void add(lbl::Layer* l, const char* id, const char* wkt, double w = 10, double h = 4)
    {
        m_geometries.push_back(std::make_unique<WktGeometry>(wkt));
        l->insertFeature(id, m_geometries.back().get(), w, h);
    }
    // Swallows what the build prints to std::cout. The result is null when there is nothing to
    // label. It may be called more than once in a test; each call gives a separate problem from
    // the same layers.
    std::unique_ptr<lbl::LabelProblem> build()
    {
        StreamCapture out(std::cout);
        return lbl::LabelProblem::build(m_engine.get(), m_snapshot, Area, 1000);
    }

private slots:
    void init()
    {
        m_engine = std::make_unique<lbl::LabelEngine>();
        m_engine->setDistanceUnit(lbl::LabelEngine::Pixel);
    }
    void cleanup()
    {
        // The layers go first because they were given raw pointers to the geometries cleared on
        // the next line.
        m_engine->removeAllLayers();
        m_geometries.clear();
        m_snapshot.clear();
        m_engine.reset();
    }

    void twoPointsFarApart()
    {
        lbl::Layer* points = layer("points");
        add(points, "a", "POINT (20 20)");
        add(points, "b", "POINT (70 70)");
        std::unique_ptr<lbl::LabelProblem> problem = build();
        QVERIFY(problem);
        QCOMPARE(problem->nbft, 2);
        // Eight candidates for each point. The reduction below lowers the per-part counts, but the
        // table still holds all sixteen.
        QCOMPARE(problem->totalCandidates, 16);
        QCOMPARE(problem->overlapTotal, 0);
        // Reduction keeps the first (cheapest) candidate of each part.
        QCOMPARE(problem->candidateCount, 2);
        QCOMPARE(problem->candidateCountOf, (std::vector<int>{1, 1}));
        QCOMPARE(problem->layerNames, std::vector<std::string>{"points"});
        problem->initialSolution();
        problem->evaluate();
        // Chosen values are indices into the whole table, not positions within a part: b's
        // candidates start at 8, after the eight of a.
        QCOMPARE(problem->solution.chosen, (std::vector<int>{0, 8}));
        QCOMPARE(problem->table[0].x[0], 20.0);
        QCOMPARE(problem->table[8].y[0], 70.0);
        // Two labels placed at 0.0001 each, with no conflict to add to them.
        KPX_COMPARE_FUZZY(problem->solution.cost, 0.0002, 1e-12);
        QCOMPARE(problem->conflictFree, 2);
    }

    void obstaclesChooseTheBand_data()
    {
        QTest::addColumn<QString>("wall");
        QTest::addColumn<int>("kept");
        QTest::addColumn<bool>("penalised");
        QTest::newRow("no wall") << QString() << 8 << false;
        // Labels are 10 wide. One starting at x = 50 spans 50 to 60 and one centred there spans 45
        // to 55, so both run into the wall at 52; one ending at 50 stays clear of it.
        QTest::newRow("wall on the right: only the left positions stay")
            << "POLYGON ((52 0, 100 0, 100 100, 52 100, 52 0))" << 3 << false;
        QTest::newRow("wall everywhere: all stay at the flat band cost")
            << "POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0))" << 8 << true;
    }
    void obstaclesChooseTheBand()
    {
        QFETCH(QString, wall);
        QFETCH(int, kept);
        QFETCH(bool, penalised);
        // The wall layer blocks but is not labelled, so it adds no part of its own and nbft below
        // stays 1.
        if (!wall.isEmpty())
            add(layer("walls", 0, true, false), "w", wall.toUtf8().constData());
        add(layer("points"), "p", "POINT (50 50)");
        std::unique_ptr<lbl::LabelProblem> problem = build();
        QVERIFY(problem);
        QCOMPARE(problem->nbft, 1);
        QCOMPARE(problem->totalCandidates, kept);
        for (const lbl::LabelPosition& c : problem->table) {
            if (penalised)
                QCOMPARE(c.cost, 0.0021);
            else
                QVERIFY(c.cost < 1);
            // x[2] is taken as the right-hand edge of the label, which may touch the point at 50
            // but not pass it.
            if (!wall.isEmpty() && !penalised)
                QVERIFY(c.x[2] <= 50);
        }
        // Checked while the problem is still alive: by the time build() returns, each geometry
        // acquired must have been released as often.
        for (const auto& g : m_geometries)
            QCOMPARE(g->acquired, g->released);
    }

    void nothingToLabel_data()
    {
        QTest::addColumn<bool>("labelled");
        QTest::addColumn<double>("width");
        QTest::newRow("layer not labelled") << false << 10.0;
        QTest::newRow("label of width 0") << true << 0.0;
    }
    // Either reason alone leaves no part to place, and build() then returns null instead of an
    // empty problem.
    void nothingToLabel()
    {
        QFETCH(bool, labelled);
        QFETCH(double, width);
        add(layer("points", 0, false, labelled), "p", "POINT (50 50)", width, 4);
        QVERIFY(!build());
    }

    // The expected values follow 2^(10 - 10 * priority): 1 gives 2^0 = 1 and 0.5 gives 2^5 = 32.
    // The last row's exponent, 10 - 0.001, matches a priority of 0.0001, so a requested 0 must not
    // act as a plain 0.
    void inactiveCostFollowsPriority_data()
    {
        QTest::addColumn<double>("priority");
        QTest::addColumn<double>("inactive");
        QTest::newRow("highest") << 1.0 << 1.0;
        QTest::newRow("half") << 0.5 << 32.0;
        QTest::newRow("lowest") << 0.0 << std::pow(2.0, 10 - 0.001);
    }
    void inactiveCostFollowsPriority()
    {
        QFETCH(double, priority);
        QFETCH(double, inactive);
        add(layer("points", 0, false, true, priority), "p", "POINT (50 50)");
        std::unique_ptr<lbl::LabelProblem> problem = build();
        KPX_COMPARE_FUZZY(problem->inactiveCost[0], inactive, 1e-9);
    }

    // The cheapest spot of point a (upper right) would cost line b its only spot; taking the
    // candidate with the fewest conflicts first labels both.
    void greedyTakesTheLeastConflictingCandidateFirst()
    {
        // Labels are 10 by 4. The upper right label of a covers y 47 to 51 and its centred right
        // one 45 to 49. A label centred on b's line covers 50 to 54, so it meets the first and
        // misses the second.
        lbl::Layer* l = layer("mixed");
        add(l, "a", "POINT (38 47)");
        add(l, "b", "LINESTRING (40 52, 50 52)");
        std::unique_ptr<lbl::LabelProblem> problem = build();
        QVERIFY(problem);
        QCOMPARE(problem->nbft, 2);
        // After reduction a keeps its upper right (clashing with b) and its free centred right.
        QCOMPARE(problem->candidateCountOf, (std::vector<int>{2, 1}));
        const lbl::LabelPosition& upperRight = problem->table[0];
        const lbl::LabelPosition& right = problem->table[1];
        QCOMPARE(upperRight.y[0], 47.0);
        QCOMPARE(right.y[0], 45.0);
        QCOMPARE(upperRight.overlaps, 1);
        QCOMPARE(right.overlaps, 0);
        problem->initialSolution();
        problem->evaluate();
        // The greedy solution must pass over the first, cheapest candidate of a, because that one
        // has a conflict and the next has none.
        QCOMPARE(problem->solution.chosen, (std::vector<int>{right.id, problem->firstCandidate[1]}));
        QCOMPARE(problem->conflictFree, 2);
    }

    // Labels inside a polygon are ranked by the room around them: the roomiest costs 0.0001, the
    // last one kept 0.0021.
    void polygonCandidatesRankedByRoom_data()
    {
        // Both layouts must meet the same expectations, including an unrotated best label in the
        // middle of the square.
        QTest::addColumn<int>("layout");
        QTest::newRow("horizontal") << 2;
        QTest::newRow("free") << 3;
    }
    void polygonCandidatesRankedByRoom()
    {
        QFETCH(int, layout);
        add(layer("areas", layout), "sq", "POLYGON ((10 10, 90 10, 90 90, 10 90, 10 10))");
        std::unique_ptr<lbl::LabelProblem> problem = build();
        QVERIFY(problem);
        QCOMPARE(problem->nbft, 1);
        // Eight kept; alone in the area, reduction then leaves the roomiest in play.
        QCOMPARE(problem->totalCandidates, 8);
        // Reduction lowers only the count of candidates in play; the other seven stay in the
        // table, which is why the loop below can still read them.
        QCOMPARE(problem->candidateCountOf[0], 1);
        double cx, cy;
        problem->table[0].centre(&cx, &cy);
        KPX_COMPARE_FUZZY(cx, 50.0, 1e-9);
        KPX_COMPARE_FUZZY(cy, 50.0, 1e-9);
        QCOMPARE(problem->table[0].alpha, 0.0);
        KPX_COMPARE_FUZZY(problem->table[0].cost, 0.0001, 1e-12);
        KPX_COMPARE_FUZZY(problem->table[7].cost, 0.0021, 1e-12);
        // Costs must not fall along the table, so each candidate is compared with the one before
        // it, starting at the second.
        for (int k = 1; k < 8; ++k) {
            QVERIFY(problem->table[k].cost >= problem->table[k - 1].cost);
            problem->table[k].centre(&cx, &cy);
            // The runners-up crowd round the middle.
            QVERIFY(std::hypot(cx - 50, cy - 50) < 10);
        }
    }

    // A crowd of points whose conflict lists fill several storage blocks: each candidate's list holds
    // exactly the candidates it conflicts with, as a check of every pair finds them.
    void conflictListsHoldEveryConflictingPair()
    {
        lbl::Layer* points = layer("points");
        std::vector<std::string> ids;
        // Both coordinates depend on i modulo 20 alone, so the 150 points share 20 places, seven
        // or eight on each. For i = 3 the point is (41, 59). The stacked points give the long
        // conflict lists the test needs.
        for (int i = 0; i < 150; ++i) {
            const std::string wkt = "POINT (" + std::to_string(40 + (i * 7) % 20) + " " +
                                    std::to_string(40 + (i * 13) % 20) + ")";
            ids.push_back("p" + std::to_string(i));
            add(points, ids.back().c_str(), wkt.c_str());
        }
        std::unique_ptr<lbl::LabelProblem> problem = build();
        QVERIFY(problem);
        // Makes sure the crowd really fills more than one block; otherwise the comparison below
        // would not cover lists spread over several.
        QVERIFY(problem->conflictBlocks.size() > 1);
        long total = 0;
        for (const lbl::LabelPosition& c : problem->table) {
            std::vector<int> expected;
            for (const lbl::LabelPosition& d : problem->table) {
                // The candidate itself is skipped by address, since its own list must not name it.
                if (&d != &c && c.conflictsWith(d))
                    expected.push_back(d.id);
            }
            const int* list = problem->conflictList[c.id];
            std::vector<int> listed(list, list + problem->conflictCount[c.id]);
            // The order within a stored list does not matter, but expected is in table order, so
            // the list is sorted before comparing. A duplicate or a missing entry still fails.
            std::sort(listed.begin(), listed.end());
            QCOMPARE(listed, expected);
            total += long(listed.size());
        }
        // Each conflicting pair appears in two lists, one for each side, while overlapTotal counts
        // it once.
        QCOMPARE(long(problem->overlapTotal), total / 2);
    }

    void evaluationCountsAConflictFromBothSides()
    {
        // Two lines as long as their labels: one candidate each, and the two clash.
        lbl::Layer* lines = layer("lines", 1);
        add(lines, "a", "LINESTRING (10 50, 40 50)", 30, 6);
        add(lines, "b", "LINESTRING (10 52, 40 52)", 30, 6);
        std::unique_ptr<lbl::LabelProblem> problem = build();
        QCOMPARE(problem->totalCandidates, 2);
        QCOMPARE(problem->overlapTotal, 1);
        problem->initialSolution();
        problem->evaluate();
        // Exactly one of the two is left out, marked by a negative index; which one is left open.
        QCOMPARE((problem->solution.chosen[0] < 0) + (problem->solution.chosen[1] < 0), 1);
        // The part left out costs 1, its inactive cost at priority 1, and the placed label 0.0001.
        KPX_COMPARE_FUZZY(problem->solution.cost, 1 + 0.0001, 1e-12);

        // Forces both clashing labels in by hand; evaluate() must then work out cost and
        // conflictFree afresh from the chosen indices.
        problem->solution.chosen = {0, 1};
        problem->evaluate();
        // Each label brings its own 0.0001 plus 1.0001 for the clash, 2.0004 in all. That is
        // dearer than the 1.0001 for leaving one out.
        KPX_COMPARE_FUZZY(problem->solution.cost, 2 * (0.0001 + 1 + 0.0001), 1e-12);
        QCOMPARE(problem->conflictFree, 0);
    }

    void includeUnplacedGivesEveryPartACandidate()
    {
        lbl::Layer* lines = layer("lines", 1);
        add(lines, "a", "LINESTRING (10 50, 40 50)", 30, 6);
        add(lines, "b", "LINESTRING (10 52, 40 52)", 30, 6);
        std::unique_ptr<lbl::LabelProblem> problem = build();
        // Must be set before initialSolution(). The same two lines without it leave one part
        // unplaced; with it both get their candidate although the two clash.
        problem->includeUnplaced = true;
        problem->initialSolution();
        QCOMPARE(problem->solution.chosen, (std::vector<int>{0, 1}));
    }

    void longChainsStopAtTheLimit()
    {
        // A long row of points whose labels each reach the next point: moving one label pushes
        // its neighbour, and so on down the row.
        lbl::Layer* points = layer("points");
        // Points are 0.8 apart and labels 1 wide, so a label starting at one point reaches 0.2
        // past the next. With 120 points the row is far longer than the limit of 50 in the
        // expected message.
        for (int i = 0; i < 120; ++i) {
            const QByteArray wkt = QString("POINT (%1 50)").arg(1 + i * 0.8).toUtf8();
            add(points, QByteArray::number(i).constData(), wkt.constData(), 1, 0.5);
        }
        std::unique_ptr<lbl::LabelProblem> problem = build();
        // The capture inside build() has ended by now, so a new one is needed to read what the
        // search prints.
        StreamCapture out(std::cout);
        problem->chainSearch();
        QVERIFY2(out.text().find("Max degree reached !! (50)\n") != std::string::npos, out.text().c_str());
    }

    void searchesKeepALoneLabel_data()
    {
        QTest::addColumn<int>("method");
        // Method 0 stands for chainSearch(); 1 to 3 are passed on to popmusic().
        for (int m = 0; m < 4; ++m)
            QTest::addRow("method %d", m) << m;
    }
    void searchesKeepALoneLabel()
    {
        QFETCH(int, method);
        add(layer("points"), "p", "POINT (50 50)");
        std::unique_ptr<lbl::LabelProblem> problem = build();
        // Neither initialSolution() nor evaluate() is called here, so each search must set up its
        // own start and leave both the chosen indices and the cost up to date.
        if (method == 0)
            problem->chainSearch();
        else
            problem->popmusic(method);
        QCOMPARE(problem->solution.chosen, std::vector<int>{0});
        KPX_COMPARE_FUZZY(problem->solution.cost, 0.0001, 1e-12);
    }

    // A chain of points where only moving every label one step makes room for the first: the
    // searches must find a solution at least as good as the greedy one, never worse, and
    // conflict-free.
    void searchesNeverWorsenTheGreedySolution_data() { searchesKeepALoneLabel_data(); }
    void searchesNeverWorsenTheGreedySolution()
    {
        QFETCH(int, method);
        m_engine->setSearchMethod(method);
        lbl::Layer* points = layer("points");
        // Three rows of ten: i = 23 gives (32, 20). Columns are 9 apart and labels 10 wide, so
        // neighbours in the same position overlap by 1, while rows 5 apart leave a gap of 1
        // between labels 4 high.
        for (int i = 0; i < 30; ++i) {
            const QByteArray wkt =
                QString("POINT (%1 %2)").arg(5 + (i % 10) * 9).arg(10 + (i / 10) * 5).toUtf8();
            add(points, QByteArray::number(i).constData(), wkt.constData());
        }
        // The greedy result comes from a problem of its own, because a search writes its solution
        // into the problem it runs on.
        std::unique_ptr<lbl::LabelProblem> greedy = build();
        greedy->initialSolution();
        greedy->evaluate();
        std::unique_ptr<lbl::LabelProblem> searched = build();
        {
            // The search must print nothing to std::cerr. The inner block ends the capture before
            // the remaining checks.
            StreamCapture err(std::cerr);
            if (method == 0)
                searched->chainSearch();
            else
                searched->popmusic(method);
            QCOMPARE(QString::fromStdString(err.text()), QString());
        }
        QVERIFY(searched->solution.cost <= greedy->solution.cost + 1e-9);
        int labelled = 0;
        // Checks each pair of placed labels once and skips parts without a label, whose index is
        // negative and must not be used on the table.
        for (int i = 0; i < searched->nbft; ++i) {
            const int c = searched->solution.chosen[i];
            if (c < 0)
                continue;
            ++labelled;
            for (int j = i + 1; j < searched->nbft; ++j) {
                const int d = searched->solution.chosen[j];
                if (d >= 0)
                    QVERIFY(!searched->table[c].conflictsWith(searched->table[d]));
            }
        }
        // With no clash among the placed labels, each of them counts as conflict-free, so the
        // search must have left conflictFree equal to the number placed.
        QCOMPARE(labelled, searched->conflictFree);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestLabelProblem)
#include "tst_labelproblem.moc"
