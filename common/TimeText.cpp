/*
 * Walks a form and a text side by side, one character at a time, to turn digits into a date and
 * time or back. The conversions build on read and the first write, so the form and range rules
 * stand in one place. When a read fails its outputs stay untouched, and the functions above it
 * answer with an empty or invalid value, not with part of a date.
 */
#include "TimeText.h"

namespace timetext {

namespace {

// The fields are also the indexes of the value arrays in read and write, whose initialisers must
// keep this order. The time fields come last and Literal lies below them, which lets hasTime
// decide with one comparison.
enum Field
{
    Year,
    Month,
    Day,
    Hour,
    Minute,
    Second,
    FieldCount,
    Literal = -1
};

Field fieldOf(char letter)
{
    switch (letter) {
    case 'y':
        return Year;
    case 'M':
        return Month;
    case 'd':
        return Day;
    case 'H':
        return Hour;
    case 'm':
        return Minute;
    case 's':
        return Second;
    default:
        return Literal;
    }
}

bool hasTime(const char* form)
{
    for (const char* f = form; *f; ++f) {
        if (fieldOf(*f) >= Hour)
            return true;
    }
    return false;
}

} // namespace

bool read(QStringView text, const char* form, QDate& date, QTime& time)
{
    // A field the form does not hold keeps its value here: the first day, midnight.
    int values[FieldCount] = {0, 1, 1, 0, 0, 0};
    qsizetype at = 0;
    for (const char* f = form; *f; ++f, ++at) {
        if (at >= text.size())
            return false;
        const char16_t c = text.at(at).unicode();
        const Field field = fieldOf(*f);
        if (field == Literal) {
            if (c != static_cast<unsigned char>(*f))
                return false;
            continue;
        }
        // Only the ASCII digits: no sign, no blank, no digit of another script.
        if (c < u'0' || c > u'9')
            return false;
        // The first digit of a run clears the default; "2024" against yyyy then grows as 2, 20,
        // 202, 2024.
        if (f == form || f[-1] != *f)
            values[field] = 0;
        values[field] = values[field] * 10 + (c - u'0');
    }
    // Text left over after the form's end is refused here; one that is too short was refused in
    // the loop.
    if (at != text.size())
        return false;
    // Digits can fit the form and still name no day: "20230229" fails here.
    if (!QDate::isValid(values[Year], values[Month], values[Day]) ||
        !QTime::isValid(values[Hour], values[Minute], values[Second]))
        return false;
    date = QDate(values[Year], values[Month], values[Day]);
    time = QTime(values[Hour], values[Minute], values[Second]);
    return true;
}

QString write(const QDate& date, const QTime& time, const char* form)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999 || (hasTime(form) && !time.isValid()))
        return QString("");
    const int values[FieldCount] = {date.year(), date.month(),  date.day(),
                                    time.hour(), time.minute(), time.second()};
    QString out;
    out.reserve(int(qstrlen(form)));
    for (const char* f = form; *f;) {
        const Field field = fieldOf(*f);
        if (field == Literal) {
            out.append(QLatin1Char(*f++));
            continue;
        }
        int width = 1;
        while (f[width] == *f)
            ++width;
        // The buffer below has room for eight digits, so a form must not hold a longer run.
        Q_ASSERT(width <= 8);
        // The value's digits, the last first, padded with zeros to the run's width.
        char digits[8];
        int value = values[field];
        for (int i = width - 1; i >= 0; --i) {
            // Month 3 in a run of two gives "3", then "0" before it: "03".
            digits[i] = char('0' + value % 10);
            value /= 10;
        }
        out.append(QLatin1String(digits, width));
        f += width;
    }
    return out;
}

QString convert(QStringView text, const char* from, const char* to)
{
    QDate date;
    QTime time;
    return read(text, from, date, time) ? write(date, time, to) : QString("");
}

QDateTime dateTime(const QDate& date, const QTime& time)
{
    const QDateTime local(date, time, Qt::LocalTime);
    // Where clocks go from 02:00 to 03:00, 02:30 is no valid local time; UTC skips no hour and
    // keeps the digits.
    return local.isValid() || !date.isValid() || !time.isValid() ? local : QDateTime(date, time, Qt::UTC);
}

QDate toDate(QStringView text, const char* form)
{
    QDate date;
    QTime time;
    return read(text, form, date, time) ? date : QDate();
}

QDateTime toDateTime(QStringView text, const char* form)
{
    QDate date;
    QTime time;
    return read(text, form, date, time) ? dateTime(date, time) : QDateTime();
}

QString write(const QDateTime& when, const char* form)
{
    // Both parts are read in the value's own zone, so a UTC value made by dateTime() gives back
    // the digits it was built from.
    return when.isValid() ? write(when.date(), when.time(), form) : QString("");
}

} // namespace timetext
