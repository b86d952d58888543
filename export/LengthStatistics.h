#pragma once

#include <QString>
#include <QVariantMap>

// The figures of the statistics screens: lengths summed in metres, rounded up to whole metres and
// written as a number text and its unit.
class LengthStatistics
{
public:
    // Up to 100 metres: the metres and "m"; above: the kilometres rounded half up to two decimals
    // and "Km". The number has at most six significant digits and no trailing zeros.
    static void formatLength(int metres, QString& value, QString& unit);

    // The sum in whole metres, rounded up.
    static int roundUp(double metres);

    // Adds one segment of the public network in its passability state (1 to 4; any other
    // value counts as state 0, "to be filled in").
    void add(int status, double metres);

    // "routeLen"/"routeUOM" for the total, then "routeLen0" ... "routeLen4", "routeLen12" and
    // "routeLen34" with their units. The pairs are sums of the rounded sums of their states; the
    // total is the rounded sum of every length.
    QVariantMap passabilityMap() const;

    // "routeLen"/"routeUOM" of `metres`, "numPozzetto" and "numCameretta".
    static QVariantMap operatorMap(double metres, int manholes, int chambers);

private:
    static void put(QVariantMap& map, const QString& suffix, int metres);

    double total = 0;
    double byStatus[5] = {0, 0, 0, 0, 0};
};
