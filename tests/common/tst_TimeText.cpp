// The forms times travel in, read and written digit by digit under Italian time, whose clock skips
// 02:00-03:00 on 31 March 2024 and repeats 02:00-03:00 on 27 October 2024: every conversion in both
// directions, the date-times the program hands on, and texts that are not times.
#include "TimeText.h"

#include <QtTest>
#include <ctime>

namespace {

// The form each one converts to and back.
const char* counterpart(const char* form)
{
    // The forms are compared by address, not by their characters, so the argument must be one of
    // the timetext constants; a copy of the text in a QByteArray would match none of them.
    if (form == timetext::wire)
        return timetext::stored;
    if (form == timetext::stored)
        return timetext::wire;
    // Only the two day forms are expected to get this far: wireDay gives storedDay, and the rest
    // falls to wireDay.
    return form == timetext::wireDay ? timetext::storedDay : timetext::wireDay;
}

// Turns a table row's copy of a form back into the constant itself, which counterpart needs for
// its comparison of addresses. The result is null when no form has that text.
const char* formNamed(const QByteArray& name)
{
    for (const char* form : {timetext::wire, timetext::wireDay, timetext::stored, timetext::storedDay}) {
        // A QByteArray compared with a C string compares characters, so the copy is found here.
        if (name == form)
            return form;
    }
    return nullptr;
}

} // namespace

// Qt Test runs initTestCase first, then each test once for every row its "_data" function adds.
// The zone is thus set before any table builds a local date-time.
class TstTimeText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Rome");
        // The C library takes up the changed variable here. Under a zone without the spring gap,
        // 02:30 would be valid and the check below would stop the whole run.
        tzset();
        // The zone is in force: the spring hour does not exist on the local clock.
        QVERIFY(!QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::LocalTime).isValid());
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QDate>("date"); // invalid: the text is not in the form
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("converted"); // in the counterpart form

        // The column holds a QByteArray. A plain C string streamed into a row becomes a QString,
        // which would not fit the column's type, so the constants are copied first.
        const QByteArray wire = timetext::wire, stored = timetext::stored;
        const QByteArray wireDay = timetext::wireDay, storedDay = timetext::storedDay;
        // A default QDate is invalid, and that marks a row whose text must be refused.
        const QDate no;
        const QTime midnight(0, 0);

        QTest::newRow("a server time")
            << "20240131235959" << wire << QDate(2024, 1, 31) << QTime(23, 59, 59) << "2024-01-31 23:59:59";
        // A local date-time cannot hold 02:30 on this day, so the digits survive only if the
        // conversion does not go through the local clock.
        QTest::newRow("the hour the spring clock change skips")
            << "20240331023000" << wire << QDate(2024, 3, 31) << QTime(2, 30) << "2024-03-31 02:30:00";
        QTest::newRow("the hour the autumn clock change repeats")
            << "20241027023000" << wire << QDate(2024, 10, 27) << QTime(2, 30) << "2024-10-27 02:30:00";
        QTest::newRow("stored, in the skipped hour")
            << "2024-03-31 02:59:59" << stored << QDate(2024, 3, 31) << QTime(2, 59, 59) << "20240331025959";
        QTest::newRow("stored, the start of the reference time")
            << "1970-01-01 00:00:00" << stored << QDate(1970, 1, 1) << midnight << "19700101000000";
        // Without padding to four places the year would come out as 999 and the text would be one
        // digit short.
        QTest::newRow("a year before 1000 keeps its zeros")
            << "09990101000000" << wire << QDate(999, 1, 1) << midnight << "0999-01-01 00:00:00";
        QTest::newRow("a server day, 29 February")
            << "20240229" << wireDay << QDate(2024, 2, 29) << midnight << "2024-02-29";
        QTest::newRow("a stored day, the skipped day")
            << "2024-03-31" << storedDay << QDate(2024, 3, 31) << midnight << "20240331";

        // The wire form has fourteen digits; this row and the next lie one below and one above.
        QTest::newRow("thirteen digits") << "2024013123595" << wire << no << QTime() << "";
        QTest::newRow("fifteen digits") << "202401312359590" << wire << no << QTime() << "";
        QTest::newRow("empty") << "" << wire << no << QTime() << "";
        // This row and the three after it keep fourteen characters, so the length alone cannot
        // refuse them; each place has to be checked for a digit from 0 to 9.
        QTest::newRow("a letter") << "2024O131235959" << wire << no << QTime() << "";
        QTest::newRow("a sign") << "+0240131235959" << wire << no << QTime() << "";
        QTest::newRow("a blank") << "2024013 235959" << wire << no << QTime() << "";
        QTest::newRow("digits of another script")
            << QString::fromUtf8("٢٠٢٤0131235959") << wire << no << QTime() << "";
        // From here the digits are well formed and the calendar or the clock must refuse them:
        // month 13, 30 February, 29 February 2023, hour 24, second 60 and year 0, which QDate does
        // not have.
        QTest::newRow("month 13") << "20241301000000" << wire << no << QTime() << "";
        QTest::newRow("30 February") << "20240230120000" << wire << no << QTime() << "";
        QTest::newRow("29 February of a common year") << "20230229" << wireDay << no << QTime() << "";
        QTest::newRow("hour 24") << "20240131240000" << wire << no << QTime() << "";
        QTest::newRow("second 60") << "20240131235960" << wire << no << QTime() << "";
        QTest::newRow("year 0") << "00000101000000" << wire << no << QTime() << "";
        QTest::newRow("stored with a T") << "2024-01-31T23:59:59" << stored << no << QTime() << "";
        QTest::newRow("stored with its seconds cut") << "2024-01-31 23:59" << stored << no << QTime() << "";
        QTest::newRow("a server time where a stored one belongs")
            << "20240131235959" << stored << no << QTime() << "";
        QTest::newRow("a stored day in the server's form") << "2024-01-31" << wireDay << no << QTime() << "";
    }
    void conversions()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, form);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, converted);
        const char* const from = formNamed(form);
        const char* const to = counterpart(from);

        QDate gotDate;
        QTime gotTime;
        // An invalid expected date stands for a refusal, so one column serves as both the value
        // and the verdict.
        QCOMPARE(timetext::read(text, from, gotDate, gotTime), date.isValid());
        // A refused text converts to an empty string, which is why the refused rows expect "".
        QCOMPARE(timetext::convert(text, from, to), converted);
        const QDateTime when = timetext::toDateTime(text, from);
        QCOMPARE(when.isValid(), date.isValid());
        // A refused text has no date, time or counterpart to compare, and the way back would start
        // from an empty string.
        if (!date.isValid())
            return;
        QCOMPARE(gotDate, date);
        QCOMPARE(gotTime, time);
        // Back again, from the other form, from the date and time, and from the date-time.
        QCOMPARE(timetext::convert(converted, to, from), text);
        QCOMPARE(timetext::write(date, time, from), text);
        QCOMPARE(when.date(), date);
        // Holds in the skipped hour too: 02:30 on 31 March 2024 must still read as 02:30, not be
        // moved to 03:30.
        QCOMPARE(when.time(), time);
        QCOMPARE(timetext::write(when, from), text);
        QCOMPARE(timetext::write(when, to), converted);
    }

    // What the screens get: the local clock's digits, so a date-time shows as the text it came from;
    // the hour the local clock lacks keeps its digits in UTC.
    void dateTimesShowTheirDigits_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<Qt::TimeSpec>("spec");
        QTest::addColumn<QString>("shown");
        QTest::newRow("an ordinary time")
            << timetext::dateTime(QDate(2024, 1, 31), QTime(12, 0)) << Qt::LocalTime << "31/01/2024 12:00";
        QTest::newRow("the repeated hour")
            << timetext::dateTime(QDate(2024, 10, 27), QTime(2, 30)) << Qt::LocalTime << "27/10/2024 02:30";
        // The spec column expects UTC here, because a local date-time at 02:30 on this day would
        // not be valid.
        QTest::newRow("the skipped hour")
            << timetext::dateTime(QDate(2024, 3, 31), QTime(2, 30)) << Qt::UTC << "31/03/2024 02:30";
    }
    void dateTimesShowTheirDigits()
    {
        QFETCH(QDateTime, when);
        QFETCH(Qt::TimeSpec, spec);
        QFETCH(QString, shown);
        QVERIFY(when.isValid());
        // The shown text alone would not tell local time from UTC, as both print the same digits.
        QCOMPARE(when.timeSpec(), spec);
        QCOMPARE(when.toString("dd/MM/yyyy HH:mm"), shown);
    }

    // Any date-time hands on the digits of its own zone; none can be written out of range.
    void writing_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("wire");
        QTest::newRow("local") << QDateTime(QDate(2024, 7, 1), QTime(9, 5, 7), Qt::LocalTime)
                               << "20240701090507";
        QTest::newRow("UTC") << QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC) << "20240331023000";
        // The fraction is cut, not rounded: 09:05:07.999 gives second 07, not 08.
        QTest::newRow("milliseconds dropped")
            << QDateTime(QDate(2024, 7, 1), QTime(9, 5, 7, 999), Qt::LocalTime) << "20240701090507";
        QTest::newRow("invalid") << QDateTime() << "";
        // This date-time and the next are valid to Qt, so the empty result must come from the
        // writer's own range: year 10000 needs five digits and the form has four.
        QTest::newRow("year 10000") << QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC) << "";
        QTest::newRow("before year 1") << QDateTime(QDate(-1, 1, 1), QTime(0, 0), Qt::UTC) << "";
    }
    void writing()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, wire);
        QCOMPARE(timetext::write(when, timetext::wire), wire);
    }
};

QTEST_GUILESS_MAIN(TstTimeText)
#include "tst_TimeText.moc"
