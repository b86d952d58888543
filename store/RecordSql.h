#pragma once

#include <QDateTime>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// Small helpers shared by the record operations of the data model.
namespace RecordSql {

// Stored time stamps.
inline const QString stampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

inline void logDbError(const char* caller, const QSqlQuery& q)
{
    qDebug() << caller << "Db error:" << q.lastError().text();
}

// A server time stamp "yyyyMMddHHmmss" in the stored form; NULL when it does not parse.
inline QVariant storedStamp(const QString& serverStamp)
{
    const QDateTime dt = QDateTime::fromString(serverStamp, QStringLiteral("yyyyMMddHHmmss"));
    return dt.isValid() ? QVariant(dt.toString(stampFormat)) : QVariant(QVariant::String);
}

// The device's current local time in the stored form.
inline QString localNow()
{
    return QDateTime::currentDateTime().toString(stampFormat);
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
