/*
 * Answers with a process-wide held time while that is valid, else the system's local time.
 */
#include "ExportClock.h"

namespace {

QDateTime& held()
{
    static QDateTime when;
    return when;
}

} // namespace

namespace exportclock {

QDateTime now()
{
    return held().isValid() ? held() : QDateTime::currentDateTime();
}

void holdAt(const QDateTime& when)
{
    held() = when;
}

} // namespace exportclock
