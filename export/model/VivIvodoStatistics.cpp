// The statistics screens' figures: surveyed lengths of the public network by passability state,
// and the operator's ducts and manholes. Lengths are straight lines between a segment's ends, in
// EPSG:32632 metres.

#include "VivIvodo.h"

#include "ExportReading.h"
#include "LengthStatistics.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

void VivIvodo::formatLength(int metres, QString& value, QString& unit)
{
    LengthStatistics::formatLength(metres, value, unit);
}

QVariantMap VivIvodo::mapPubblicaStatistics()
{
    static const char* const operation = "VivIvodo::mapPubblicaStatistics";
    LengthStatistics lengths;
    StoreLocker locker(this, operation);
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // The geometry comes with the row; only a segment without one asks for its end nodes.
        const bool ran = q.exec(QStringLiteral(
            "select a.code,b.status,a.geom from segments a, segment_details b where a.code=b.code and "
            "b.proprietario=1 and b.segment_type in (11)"));
        exportreading::Lines lines;
        while (ran && q.next()) {
            double metres = 0;
            if (exportreading::segmentLines(*this, q.value(0).toString(), q.value(2), lines, operation) ==
                    exportreading::Shape::Found &&
                exportreading::straightLengthIn32632(proj, lines, metres))
                lengths.add(q.value(1).toInt(), metres);
        }
        if (!ran || q.lastError().isValid()) {
            qDebug().noquote() << QStringLiteral("%1(1)").arg(QLatin1String(operation))
                               << "Db error:" << q.lastError().text();
            lengths = LengthStatistics();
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
        const bool ran =
            q.exec(QStringLiteral("select a.code,a.geom from segments a, segment_details b where "
                                  "a.code=b.code and b.proprietario=2"));
        exportreading::Lines lines;
        while (ran && q.next()) {
            double length = 0;
            if (exportreading::segmentLines(*this, q.value(0).toString(), q.value(1), lines, operation) ==
                    exportreading::Shape::Found &&
                exportreading::straightLengthIn32632(proj, lines, length))
                metres += length;
        }
        if (!ran || q.lastError().isValid()) {
            qDebug().noquote() << QStringLiteral("%1(1)").arg(QLatin1String(operation))
                               << "Db error:" << q.lastError().text();
            metres = 0;
        }
        for (int kind = 1; kind <= 2; ++kind) {
            if (q.exec(QStringLiteral("select count(*) from nodes where ziv_type=%1").arg(kind)) && q.next())
                counts[kind - 1] = q.value(0).toInt();
            if (q.lastError().isValid())
                qDebug().noquote() << QStringLiteral("%1(%2)").arg(QLatin1String(operation)).arg(kind + 1)
                                   << "Db error:" << q.lastError().text();
        }
    }
    return LengthStatistics::operatorMap(metres, counts[0], counts[1]);
}
