// The statistics' figures: lengths as number and unit, rounding up of sums, and the passability map
// whose pair totals add rounded sums while the grand total rounds the whole.

#include "LengthStatistics.h"

#include <QtTest>

// Checks the figures from the single length up to the whole maps. The formatting takes whole
// metres and hands back number and unit separately. The passability map is built by adding lengths
// under a state and then read through keys made of a fixed name and a state suffix, while the
// operator map comes from one static call. Figures are compared as the text a reader would see.
class TstLengthStatistics : public QObject
{
    Q_OBJECT

private slots:
    void formatLength_data();
    void formatLength();
    void passabilityMap();
    void operatorMap();
};

void TstLengthStatistics::formatLength_data()
{
    QTest::addColumn<int>("metres");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("unit");
    QTest::newRow("nothing") << 0 << "0"
                             << "m";
    QTest::newRow("metres") << 57 << "57"
                            << "m";
    QTest::newRow("threshold is 100") << 100 << "100"
                                      << "m";
    // 0.101 km rounds to 0.10, and the trailing zero is dropped.
    QTest::newRow("just above") << 101 << "0.1"
                                << "Km";
    QTest::newRow("two decimals") << 150 << "0.15"
                                  << "Km";
    // 0.999 km rounds to 1.00, shown without decimals; the unit was already chosen from the
    // metres.
    QTest::newRow("half up to a whole km") << 999 << "1"
                                           << "Km";
    QTest::newRow("half up") << 1235 << "1.24"
                             << "Km";
    QTest::newRow("below half") << 1234 << "1.23"
                                << "Km";
    // 12345.678 km has too many digits for two decimals: six significant ones leave a single
    // decimal.
    QTest::newRow("six significant digits") << 12345678 << "12345.7"
                                            << "Km";
}

void TstLengthStatistics::formatLength()
{
    QFETCH(int, metres);
    QFETCH(QString, value);
    QFETCH(QString, unit);
    QString v;
    QString u;
    LengthStatistics::formatLength(metres, v, u);
    QCOMPARE(v, value);
    QCOMPARE(u, unit);
}

void TstLengthStatistics::passabilityMap()
{
    LengthStatistics lengths;
    lengths.add(1, 60.4);
    lengths.add(2, 50.2);
    lengths.add(7, 0.5); // an unknown state counts as "to be filled in"
    lengths.add(0, 10);
    lengths.add(3, 40.2);
    // The two lengths are summed before rounding: 80.5 gives 81, whereas rounding each first would
    // give 41 + 41 = 82.
    lengths.add(3, 40.3);
    const QVariantMap map = lengths.passabilityMap();
    // Eight suffixes (none, 0 to 4, 12 and 34) with a length and a unit each.
    QCOMPARE(map.size(), 16);
    const auto text = [&](const QString& suffix) {
        return map.value("routeLen" + suffix).toString() + " " + map.value("routeUOM" + suffix).toString();
    };
    QCOMPARE(text("1"), QString("61 m"));
    QCOMPARE(text("2"), QString("51 m"));
    QCOMPARE(text("12"), QString("0.11 Km")); // 61 + 51 = 112
    QCOMPARE(text("0"), QString("11 m"));     // 10.5 up
    QCOMPARE(text("3"), QString("81 m"));     // 80.5 up
    QCOMPARE(text("4"), QString("0 m"));
    QCOMPARE(text("34"), QString("81 m"));
    // The unrounded sums are 60.4 + 50.2 + 10.5 + 80.5 = 201.6; 202 m is then 0.202 km, shown as
    // 0.2.
    QCOMPARE(text(""), QString("0.2 Km")); // 201.6 up to 202

    // Without any length added the keys are still there, holding a zero in metres.
    const QVariantMap empty = LengthStatistics().passabilityMap();
    QCOMPARE(empty.value("routeLen").toString(), QString("0"));
    QCOMPARE(empty.value("routeUOM").toString(), QString("m"));
}

void TstLengthStatistics::operatorMap()
{
    // 250.1 m goes up to 251, which is 0.251 km and shows as 0.25.
    const QVariantMap map = LengthStatistics::operatorMap(250.1, 3, 0);
    QCOMPARE(map.value("routeLen").toString(), QString("0.25"));
    QCOMPARE(map.value("routeUOM").toString(), QString("Km"));
    QCOMPARE(map.value("numPozzetto").toInt(), 3);
    QCOMPARE(map.value("numCameretta").toInt(), 0);
}

QTEST_GUILESS_MAIN(TstLengthStatistics)

#include "tst_lengthstatistics.moc"
