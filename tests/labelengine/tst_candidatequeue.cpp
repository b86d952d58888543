// The indexed priority queue of candidate ids: order, removal, key changes and its two errors.

#include "CandidateQueue.h"
#include "InternalException.h"

#include <QtTest>

#include <map>
#include <random>

// Tests the queue in two ways: fixed calls that reach its limits, and long seeded runs mirrored in
// a std::map from id to key. In those runs each change to the queue is repeated on the map within
// the same step, then size and membership are compared, so a divergence shows up at the step that
// caused it.
class TestCandidateQueue : public QObject
{
    Q_OBJECT

private slots:
    void errors()
    {
        lbl::CandidateQueue queue(2, 5, true);
        try {
            queue.extract();
            QFAIL("extracting from an empty queue must throw");
        } catch (const lbl::InternalException::Empty& e) {
            QCOMPARE(QString(e.what()), QString("This set is empty..."));
        }
        queue.insert(1, 3);
        // One of the two places is still free, so these throw because the ids lie outside 0 to 5.
        QVERIFY_EXCEPTION_THROWN(queue.insert(6, 1), lbl::InternalException::Full);
        QVERIFY_EXCEPTION_THROWN(queue.insert(-1, 1), lbl::InternalException::Full);
        queue.insert(5, 1);
        try {
            // Ids 1 and 5 fill both places; 2 is within range, so only the capacity can refuse it.
            queue.insert(2, 0);
            QFAIL("inserting into a full queue must throw");
        } catch (const lbl::InternalException::Full& e) {
            QCOMPARE(QString(e.what()), QString("This set is full..."));
        }
        QVERIFY(!queue.contains(7));
        QVERIFY(!queue.contains(-3));
    }

    // Random operations checked against a plain map of the ids in the queue.
    void behavesLikeASortedSet_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<bool>("smallestFirst");
        QTest::newRow("smallest first") << 3u << true;
        QTest::newRow("largest first") << 11u << false;
        QTest::newRow("smallest first, other seed") << 99u << true;
    }
    void behavesLikeASortedSet()
    {
        QFETCH(unsigned, seed);
        QFETCH(bool, smallestFirst);
        const int largest = 60;
        // Room for every id from 0 to 60, so no insert below can find the queue full.
        lbl::CandidateQueue queue(largest + 1, largest, smallestFirst);
        std::map<int, double> model;
        std::mt19937 random(seed);
        for (int step = 0; step < 2000; ++step) {
            const int id = static_cast<int>(random() % (largest + 1));
            switch (random() % 4) {
            case 0:
                if (!model.count(id)) {
                    // Ten possible keys for 61 ids make ties frequent.
                    const double key = static_cast<double>(random() % 10);
                    queue.insert(id, key);
                    model[id] = key;
                }
                break;
            case 1:
                // The id may be absent; the queue must then stay unchanged, as erase leaves the
                // map.
                queue.remove(id);
                model.erase(id);
                break;
            case 2:
                // Lowers the key by 1, which moves the id towards the front when the smallest
                // comes first and away from it otherwise. Absent ids must be ignored.
                queue.decreaseKey(id);
                if (model.count(id))
                    model[id] -= 1;
                break;
            default:
                if (!model.empty()) {
                    const int top = queue.extract();
                    QVERIFY(model.count(top));
                    // Compares keys, not ids, so either holder of a tied best key passes: with
                    // keys 2, 2 and 5, smallest first, both ids with 2 are right. The entry is
                    // erased only afterwards, as model[top] needs it.
                    for (const auto& entry : model)
                        QVERIFY(smallestFirst ? model[top] <= entry.second : model[top] >= entry.second);
                    model.erase(top);
                }
                break;
            }
            QCOMPARE(queue.size(), static_cast<int>(model.size()));
            QCOMPARE(queue.contains(id), model.count(id) == 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestCandidateQueue)
#include "tst_candidatequeue.moc"
