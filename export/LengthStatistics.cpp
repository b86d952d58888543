/*
 * Sums segment lengths in metres, in total and by state, and turns them into text and unit pairs
 * in a map. Lengths stay fractional while add collects them; rounding happens only when a map is
 * made.
 */
#include "LengthStatistics.h"

#include <cmath>
#include <limits>

void LengthStatistics::formatLength(int metres, QString& value, QString& unit)
{
    if (metres <= 100) {
        value = QString::number(metres);
        unit = QStringLiteral("m");
        return;
    }
    // Hundredths of a kilometre, half up, counted in integers so that no binary fraction tips
    // a half the wrong way.
    const qint64 hundredths = (qint64(metres) + 5) / 10;
    // 1005 metres give 101 hundredths and "1.01"; 1500 give "1.5".
    value = QString::number(double(hundredths) / 100.0, 'g', 6);
    unit = QStringLiteral("Km");
}

int LengthStatistics::roundUp(double metres)
{
    // The negated test also sends NaN to 0.
    if (!(metres > 0))
        return 0;
    const double up = std::ceil(metres);
    // The limit is tested before the cast, because converting a double outside the int range is
    // undefined.
    return up >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(up);
}

void LengthStatistics::add(int status, double metres)
{
    // One NaN would spoil its sums for good.
    if (!std::isfinite(metres))
        return;
    total += metres;
    byStatus[(status >= 1 && status <= 4) ? status : 0] += metres;
}

QVariantMap LengthStatistics::passabilityMap() const
{
    int rounded[5];
    for (int i = 0; i < 5; ++i)
        rounded[i] = roundUp(byStatus[i]);
    QVariantMap map;
    put(map, QString(), roundUp(total));
    for (int i = 0; i < 5; ++i)
        put(map, QString::number(i), rounded[i]);
    // With 0.4 metres in each of states 1 and 2, this shows 2 while the total shows 1.
    put(map, QStringLiteral("12"), rounded[1] + rounded[2]);
    put(map, QStringLiteral("34"), rounded[3] + rounded[4]);
    return map;
}

QVariantMap LengthStatistics::operatorMap(double metres, int manholes, int chambers)
{
    QVariantMap map;
    put(map, QString(), roundUp(metres));
    map.insert(QStringLiteral("numPozzetto"), manholes);
    map.insert(QStringLiteral("numCameretta"), chambers);
    return map;
}

void LengthStatistics::put(QVariantMap& map, const QString& suffix, int metres)
{
    QString value;
    QString unit;
    formatLength(metres, value, unit);
    map.insert(QStringLiteral("routeLen") + suffix, value);
    map.insert(QStringLiteral("routeUOM") + suffix, unit);
}
