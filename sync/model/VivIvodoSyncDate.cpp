// The time of the last completed synchronisation, the lower bound of the record downloads.

#include "VivIvodo.h"

#include "TimeText.h"

QDateTime VivIvodo::getDtSync()
{
    const QString text = getMetadata("dt_sync");
    if (text.isEmpty())
        return timetext::dateTime(QDate(1970, 1, 1), QTime(0, 0));
    // Read as a plain date and time: a local-time reading of the text would refuse the hour that a
    // clock change skips, and the next download would then ask for everything.
    return timetext::toDateTime(text, timetext::stored);
}
