// The reference time of the downloads: what the server changed since this time is asked for.

#include "VivIvodo.h"

#include <QDate>
#include <QTime>

QDateTime VivIvodo::getDtSync()
{
    const QString stored = getMetadata(QStringLiteral("dt_sync"));
    // Read as plain date and time, so the digits stay the server's own.
    QDate date(1970, 1, 1);
    QTime time(0, 0);
    if (stored.size() == 19 && stored.at(10) == QLatin1Char(' ')) {
        const QDate d = QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd"));
        const QTime t = QTime::fromString(stored.mid(11), QStringLiteral("HH:mm:ss"));
        if (d.isValid() && t.isValid()) {
            date = d;
            time = t;
        }
    }
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid())
        return local;
    // A time that the local clock skips (daylight-saving gap) still names the same digits.
    return QDateTime(date, time, Qt::OffsetFromUTC,
                     QDateTime(date, QTime(0, 0), Qt::LocalTime).offsetFromUtc());
}
