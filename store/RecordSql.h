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

// A server time stamp "yyyyMMddHHmmss" in the stored form "yyyy-MM-dd HH:mm:ss"; NULL when it is
// not such a time. Read as plain digits of a calendar date and a time of day: they carry no zone, and
// a reading in local time would refuse the hour that a clock change skips.
inline QVariant storedStamp(const QString& serverStamp)
{
    if (serverStamp.size() != 14)
        return QVariant(QVariant::String);
    int digits[14];
    for (int i = 0; i < 14; ++i) {
        const ushort c = serverStamp.at(i).unicode();
        if (c < '0' || c > '9')
            return QVariant(QVariant::String);
        digits[i] = c - '0';
    }
    const auto number = [&digits](int at, int count) {
        int value = 0;
        for (int i = at; i < at + count; ++i)
            value = value * 10 + digits[i];
        return value;
    };
    if (!QDate::isValid(number(0, 4), number(4, 2), number(6, 2)) ||
        !QTime::isValid(number(8, 2), number(10, 2), number(12, 2)))
        return QVariant(QVariant::String);
    QString stored;
    stored.reserve(19);
    stored.append(serverStamp.midRef(0, 4)).append(QLatin1Char('-')).append(serverStamp.midRef(4, 2));
    stored.append(QLatin1Char('-')).append(serverStamp.midRef(6, 2)).append(QLatin1Char(' '));
    stored.append(serverStamp.midRef(8, 2)).append(QLatin1Char(':')).append(serverStamp.midRef(10, 2));
    stored.append(QLatin1Char(':')).append(serverStamp.midRef(12, 2));
    return QVariant(stored);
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
