#pragma once

#include "TimeText.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// Small helpers shared by the record operations of the data model.
namespace RecordSql {

// A server time stamp "yyyyMMddHHmmss" in the stored form "yyyy-MM-dd HH:mm:ss"; NULL when it is
// not such a time.
inline QVariant storedStamp(const QString& serverStamp)
{
    const QString stored = timetext::convert(serverStamp, timetext::wire, timetext::stored);
    return stored.isEmpty() ? QVariant(QVariant::String) : QVariant(stored);
}

// The device's current local time in the stored form.
inline QString localNow()
{
    return timetext::write(QDateTime::currentDateTime(), timetext::stored);
}

inline QVariant nullIfEmpty(const QString& text)
{
    return text.isEmpty() ? QVariant(QVariant::String) : QVariant(text);
}

inline QVariant nullIfNull(const QString& text)
{
    return text.isNull() ? QVariant(QVariant::String) : QVariant(text);
}

} // namespace RecordSql
