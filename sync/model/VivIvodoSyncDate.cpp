// The time of the last completed synchronisation, the lower bound of the record downloads.

#include "VivIvodo.h"

#include <QDate>
#include <QTime>

QDateTime VivIvodo::getDtSync()
{
    const QString text = getMetadata("dt_sync");
    if (text.isEmpty())
        return QDateTime(QDate(1970, 1, 1), QTime(0, 0));
    // Read as a plain date and time: a local-time reading of the text would refuse the hour that a
    // clock change skips, and the next download would then ask for everything.
    if (text.size() != 19 || text.at(10) != QLatin1Char(' '))
        return QDateTime();
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    const QDateTime local(date, time);
    return local.isValid() ? local : QDateTime(date, time, Qt::UTC);
}
