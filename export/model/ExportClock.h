#pragma once
// The time an export names its files after: the local clock's, read once per export. A test holds it
// still to make two exports meet within one second.

#include <QDateTime>

namespace exportclock {

QDateTime now();
// Holds the clock at `when` from now on; an invalid time lets it run again.
void holdAt(const QDateTime& when);

} // namespace exportclock
