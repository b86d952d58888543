#pragma once
// The forms times travel in, and the one conversion between them and QDate/QTime.
//
// Server times and stored times are plain digits of a calendar date and a time of day: they carry no
// zone. They are read and written digit by digit, never through the local clock, which would refuse
// the hour a clock change skips and could move the digits of the hour it repeats.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>

namespace timetext {

// Each form is a fixed-width pattern: runs of y, M, d, H, m, s are digits of that field, any other
// character must stand where it stands.
inline constexpr char wire[] = "yyyyMMddHHmmss";        // the server's times
inline constexpr char wireDay[] = "yyyyMMdd";           // the server's days
inline constexpr char stored[] = "yyyy-MM-dd HH:mm:ss"; // times in the database
inline constexpr char storedDay[] = "yyyy-MM-dd";       // days in the database

// False unless the text is exactly in the form and names a real date and time of day. A form without
// a time gives 00:00:00.
bool read(QStringView text, const char* form, QDate& date, QTime& time);

// The date and time in the form; an empty text when the date is invalid or its year has not four
// digits, or when the form has a time and the time is invalid.
QString write(const QDate& date, const QTime& time, const char* form);

// The same digits in another form; an empty text when the text is not in the first one.
QString convert(QStringView text, const char* from, const char* to);

// A date-time holding the digits as its date() and time(): in local time, as the program shows times,
// or, for the hour a clock change skips, the same digits in UTC. Compare such values by their date()
// and time(), not as moments.
QDateTime dateTime(const QDate& date, const QTime& time);

// The date of a text in the form; an invalid date when the text is not in the form.
QDate toDate(QStringView text, const char* form);

// The text read as dateTime() holds it; an invalid date-time when the text is not in the form.
QDateTime toDateTime(QStringView text, const char* form);

// The digits of when.date() and when.time() in the form, whatever its zone; an empty text for an
// invalid date-time.
QString write(const QDateTime& when, const char* form);

} // namespace timetext
