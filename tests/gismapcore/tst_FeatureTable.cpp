// The features-by-id table of a source: look-ups, removals inside and across probe runs, growth and
// clearing, checked step by step against an ordered map of the same entries.
#include "Feature.h"
#include "FeatureTable.h"

#include <QtTest>

#include <climits>
#include <map>
#include <memory>
#include <random>
#include <vector>

class TestFeatureTable : public QObject
{
    Q_OBJECT

private slots:
    void matchesOrderedMap_data();
    void matchesOrderedMap();
    void clearEmptiesAndTableIsReusable();
};

void TestFeatureTable::matchesOrderedMap_data()
{
    QTest::addColumn<QVector<int>>("ids");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("takePercent");

    QVector<int> dense;
    for (int id = 1; id <= 2000; ++id)
        dense << id;
    QVector<int> narrow;
    for (int id = 0; id < 40; ++id)
        narrow << id;
    // Ids a hash of the low bits would all put in one slot, and the ends of the range.
    QVector<int> extreme = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
    for (int k = 0; k < 30; ++k)
        extreme << (1 << k) << -(1 << k) << (k << 24);

    // Growth through many sizes with few removals.
    QTest::newRow("dense ids, mostly added") << dense << 10000 << 20;
    // A small table kept near its fill limit: removals inside runs that wrap past the table's end.
    QTest::newRow("few ids, heavy churn") << narrow << 20000 << 50;
    QTest::newRow("negative, extreme and power-of-two ids") << extreme << 5000 << 45;
}

void TestFeatureTable::matchesOrderedMap()
{
    QFETCH(QVector<int>, ids);
    QFETCH(int, steps);
    QFETCH(int, takePercent);

    std::vector<std::unique_ptr<kpx::Feature>> features;
    for (int id : ids)
        features.push_back(std::make_unique<kpx::Feature>(id, nullptr));

    kpx::FeatureTable table;
    std::map<int, kpx::Feature*> expected;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, ids.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);

    for (int step = 0; step < steps; ++step) {
        const int index = pick(random);
        const int id = ids.at(index);
        kpx::Feature* feature = features[std::size_t(index)].get();
        if (percent(random) < takePercent) {
            const auto it = expected.find(id);
            kpx::Feature* wanted = it == expected.end() ? nullptr : it->second;
            QCOMPARE(table.take(id), wanted);
            if (it != expected.end())
                expected.erase(it);
        } else if (!expected.count(id)) {
            table.insert(id, feature);
            expected[id] = feature;
        }
        // Every id, present or not, after each of the first steps and then now and then: a removal
        // that broke a probe run shows at once as a lost entry.
        if (step < 300 || step % 97 == 0) {
            QCOMPARE(table.size(), int(expected.size()));
            for (int other : ids) {
                const auto it = expected.find(other);
                if (table.value(other) != (it == expected.end() ? nullptr : it->second))
                    QFAIL(qPrintable(QStringLiteral("id %1 wrong after step %2").arg(other).arg(step)));
            }
        }
    }

    std::map<int, kpx::Feature*> listed;
    table.forEach([&listed](int id, kpx::Feature* feature) { listed[id] = feature; });
    QVERIFY(listed == expected);
}

void TestFeatureTable::clearEmptiesAndTableIsReusable()
{
    kpx::Feature a(5, nullptr);
    kpx::Feature b(6, nullptr);
    kpx::FeatureTable table;
    QVERIFY(table.isEmpty());
    QCOMPARE(table.value(5), nullptr);
    QCOMPARE(table.take(5), nullptr);

    table.insert(5, &a);
    table.insert(6, &b);
    table.clear();
    QVERIFY(table.isEmpty());
    QCOMPARE(table.value(5), nullptr);
    int listed = 0;
    table.forEach([&listed](int, kpx::Feature*) { ++listed; });
    QCOMPARE(listed, 0);

    table.insert(6, &b);
    QCOMPARE(table.value(6), &b);
    QCOMPARE(table.size(), 1);
}

QTEST_GUILESS_MAIN(TestFeatureTable)
#include "tst_FeatureTable.moc"
