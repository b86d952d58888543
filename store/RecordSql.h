#pragma once

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTime>
#include <QVariant>

// Small helpers shared by the record operations of the data model.
namespace RecordSql {

// Stored time stamps.
inline const QString stampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

inline void logDbError(const char* caller, const QSqlQuery& q)
{
    qDebug() << caller << "Db error:" << q.lastError().text();
}

// A server time "yyyyMMddHHmmss" read as plain digits through QDate and QTime: no time-zone rule
// can move or refuse it (a local time in a daylight-saving gap would be). False unless the text
// is exactly fourteen digits of a real date and time.
inline bool readWireTime(const QString& text, QDate& date, QTime& time)
{
    if (text.size() != 14)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    date = QDate(text.leftRef(4).toInt(), text.midRef(4, 2).toInt(), text.midRef(6, 2).toInt());
    time = QTime(text.midRef(8, 2).toInt(), text.midRef(10, 2).toInt(), text.midRef(12, 2).toInt());
    return date.isValid() && time.isValid();
}

// A server time stamp "yyyyMMddHHmmss" in the stored form; NULL when it does not parse.
inline QVariant storedStamp(const QString& serverStamp)
{
    QDate date;
    QTime time;
    if (!readWireTime(serverStamp, date, time))
        return QVariant(QVariant::String);
    return QVariant(date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                    time.toString(QStringLiteral("HH:mm:ss")));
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
