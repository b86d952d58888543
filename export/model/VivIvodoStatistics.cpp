// The statistics screens' figures: surveyed lengths of the public network by passability state,
// and the operator's ducts and manholes. Lengths are straight lines between a segment's ends, in
// EPSG:32632 metres.

#include "VivIvodo.h"

#include "DbErrorLog.h"
#include "ExportReading.h"
#include "LengthStatistics.h"
#include "StoreLog.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <vector>

namespace {

// Puts the number of the failed statement after the operation, so a method that runs several can
// be told apart in the log: the first manhole count of mapZivStatistics() is logged as
// "VivIvodo::mapZivStatistics(2)".
void logStatement(const char* operation, int statement, const QSqlQuery& q)
{
    logDbError(lcStore, QStringLiteral("%1(%2)").arg(QLatin1String(operation)).arg(statement), q);
}

} // namespace

void VivIvodo::formatLength(int metres, QString& value, QString& unit)
{
    LengthStatistics::formatLength(metres, value, unit);
}

QVariantMap VivIvodo::mapPubblicaStatistics()
{
    static const char* const operation = "VivIvodo::mapPubblicaStatistics";
    LengthStatistics lengths;
    // Declared outside the query's block, so q is destroyed before the locker is.
    StoreLocker locker(this, operation);
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // The geometry comes with the row; only a segment without one asks for its end nodes. The
        // ends of all segments are measured together once the rows are read.
        const bool ran = q.exec(QStringLiteral(
            "select a.code,b.status,a.geom from segments a, segment_details b where a.code=b.code and "
            "b.proprietario=1 and b.segment_type in (11)"));
        exportreading::Chords chords;
        // Runs parallel to chords: states[i] is the passability state of the chord added as number
        // i. Both grow only when the ends are found, so a segment without a shape shifts neither.
        std::vector<int> states;
        GPoint3d first;
        GPoint3d last;
        while (ran && q.next()) {
            const QVariant geom = q.value(2);
            // The code stays empty when the row has a geometry, as it is wanted only for looking
            // up the end nodes.
            const QString code = geom.isNull() ? q.value(0).toString() : QString();
            if (exportreading::segmentEnds(*this, code, geom, first, last, operation) ==
                exportreading::Shape::Found) {
                chords.add(first, last);
                states.push_back(q.value(1).toInt());
            }
        }
        // A read that breaks off partway counts as failed: the rows gathered so far are dropped
        // rather than shown as a total that is too short, and the map is built from no lengths.
        if (!ran || q.lastError().isValid()) {
            logStatement(operation, 1, q);
        } else {
            const std::vector<double> metres = chords.measure(proj);
            for (size_t i = 0; i < metres.size(); ++i)
                lengths.add(states[i], metres[i]);
        }
    }
    return lengths.passabilityMap();
}

QVariantMap VivIvodo::mapZivStatistics()
{
    static const char* const operation = "VivIvodo::mapZivStatistics";
    double metres = 0;
    int counts[2] = {0, 0};
    StoreLocker locker(this, operation);
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        const bool ran = q.exec(QStringLiteral("select a.code,a.geom from segments a, segment_details b "
                                               "where a.code=b.code and b.proprietario=2"));
        exportreading::Chords chords;
        GPoint3d first;
        GPoint3d last;
        while (ran && q.next()) {
            const QVariant geom = q.value(1);
            const QString code = geom.isNull() ? q.value(0).toString() : QString();
            if (exportreading::segmentEnds(*this, code, geom, first, last, operation) ==
                exportreading::Shape::Found)
                chords.add(first, last);
        }
        if (!ran || q.lastError().isValid()) {
            logStatement(operation, 1, q);
        } else {
            // One length that is NaN or infinite would turn the whole sum into the same, so such a
            // chord is left out and the others still count.
            for (double length : chords.measure(proj)) {
                if (std::isfinite(length))
                    metres += length;
            }
        }
        // The same query object is executed again for each type, which discards its former result.
        // Kind 1 fills counts[0] and is logged as statement 2, kind 2 fills counts[1] and is
        // logged as statement 3. A count that fails stays 0 and does not hold back the other
        // figures.
        for (int kind = 1; kind <= 2; ++kind) {
            if (q.exec(QStringLiteral("select count(*) from nodes where ziv_type=%1").arg(kind)) && q.next())
                counts[kind - 1] = q.value(0).toInt();
            if (q.lastError().isValid())
                logStatement(operation, kind + 1, q);
        }
    }
    return LengthStatistics::operatorMap(metres, counts[0], counts[1]);
}
