/*
 * Pins how GoalDay turns local dates into year-month-day string keys and reads them back, and what
 * it derives from a key: a shifted key, a weekday number, a label, the logical today. A _data slot
 * fills a table, and QTest runs the slot of the same name once per row, fetching the columns by
 * name. The expectations assume Berlin time and English names, so the environment constant stands
 * at namespace scope, where it is built before main runs.
 */
#include "Engine/Day/GoalDay.h"
#include "support/StartupEnvironment.h"

#include <QTest>

#include <optional>

using OptionalKey = std::optional<QString>;
using OptionalDate = std::optional<QDateTime>;

// QTest carries column values through Qt's meta-type system, so the two optional types are
// declared to it before they serve as columns.
Q_DECLARE_METATYPE(OptionalKey)
Q_DECLARE_METATYPE(OptionalDate)

namespace {

// Berlin's daylight-saving dates and an en_US locale.
const StartupEnvironment berlinInAmericanEnglish = StartupEnvironment::zoneAndLocale("Europe/Berlin", "en_US.UTF-8");

} // namespace

class TestGoalDay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatsPaddedKeys_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("key");
        QTest::newRow("padded month and day") << QDate(2024, 3, 7) << "2024-03-07";
        // The year is padded to four digits as well: 987 becomes "0987", which keeps keys in date
        // order when compared as strings.
        QTest::newRow("year below 1000") << QDate(987, 6, 1) << "0987-06-01";
        QTest::newRow("year end") << QDate(2024, 12, 31) << "2024-12-31";
    }
    void formatsPaddedKeys()
    {
        QFETCH(QDate, date);
        QFETCH(QString, key);
        // Both ends of the local day must give one key. Midnight is the sensitive one: 00:00 on 7
        // March in Berlin is 23:00 UTC on 6 March, so a detour through UTC would name the day
        // before.
        QCOMPARE(GoalDay::format(QDateTime(date, QTime(23, 59, 59), Qt::LocalTime)), key);
        QCOMPARE(GoalDay::format(QDateTime(date, QTime(0, 0), Qt::LocalTime)), key);
    }

    void parsesLenientlyAtNoon_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<OptionalDate>("noon");
        // Without a zone argument QDateTime means local time, so the expected value is noon on the
        // Berlin clock.
        const auto noon = [](int y, int m, int d) { return OptionalDate(QDateTime(QDate(y, m, d), QTime(12, 0))); };
        QTest::newRow("padded") << "2024-05-01" << noon(2024, 5, 1);
        QTest::newRow("unpadded") << "2024-5-1" << noon(2024, 5, 1);
        // Pieces that are not numbers are passed over, and what counts is that three numbers
        // remain: 2024, 05 and 01.
        QTest::newRow("non-numeric piece skipped") << "2024-x-05-01" << noon(2024, 5, 1);
        QTest::newRow("empty piece dropped") << "2024--05-01" << noon(2024, 5, 1);
        // Out-of-range parts roll over instead of failing: month 13 of 2024 is January 2025, and
        // 30 February in a leap year with 29 days is 1 March.
        QTest::newRow("month overflow carries") << "2024-13-01" << noon(2025, 1, 1);
        QTest::newRow("day overflow carries") << "2024-02-30" << noon(2024, 3, 1);
        QTest::newRow("no dashes") << "20240501" << OptionalDate();
        QTest::newRow("two numbers") << "2024-05" << OptionalDate();
        QTest::newRow("four numbers") << "2024-05-01-07" << OptionalDate();
        QTest::newRow("empty") << "" << OptionalDate();
        // " 05" with its blank is not read as a number, so just 2024 and 01 remain, and two
        // numbers make no date.
        QTest::newRow("spaces are no digits") << "2024- 05-01" << OptionalDate();
    }
    void parsesLenientlyAtNoon()
    {
        QFETCH(QString, key);
        QFETCH(OptionalDate, noon);
        QCOMPARE(GoalDay::date(key), noon);
        // A weekday exists exactly when the key parses, so both functions have to accept the same
        // keys.
        QCOMPARE(GoalDay::weekday(key).has_value(), noon.has_value());
    }

    void shiftsByCalendarDays_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("offset");
        QTest::addColumn<OptionalKey>("shifted");
        QTest::newRow("into leap day") << "2024-03-01" << -1 << OptionalKey("2024-02-29");
        QTest::newRow("into next year") << "2024-12-31" << 1 << OptionalKey("2025-01-01");
        // 31 March 2024 has 23 hours in Berlin and 27 October has 25. An offset counts dates,
        // whatever the length of the days crossed.
        QTest::newRow("across spring change") << "2024-03-30" << 1 << OptionalKey("2024-03-31");
        QTest::newRow("over spring change") << "2024-03-30" << 2 << OptionalKey("2024-04-01");
        QTest::newRow("across autumn change") << "2024-10-27" << -1 << OptionalKey("2024-10-26");
        // 1 July is day 183 of a leap year, and 183 - 180 = 3 gives 3 January.
        QTest::newRow("180 back") << "2024-07-01" << -180 << OptionalKey("2024-01-03");
        QTest::newRow("unparsable") << "soon" << 1 << OptionalKey();
    }
    void shiftsByCalendarDays()
    {
        QFETCH(QString, key);
        QFETCH(int, offset);
        QFETCH(OptionalKey, shifted);
        QCOMPARE(GoalDay::key(key, offset), shifted);
    }

    void weekdaysCountFromSunday_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("weekday");
        // Qt's own dayOfWeek runs from Monday 1 to Sunday 7. The numbers here run from Sunday 1 to
        // Saturday 7, so the two must not be mixed.
        QTest::newRow("sunday") << "2024-05-05" << 1;
        QTest::newRow("monday") << "2024-05-06" << 2;
        QTest::newRow("saturday") << "2024-05-11" << 7;
    }
    void weekdaysCountFromSunday()
    {
        QFETCH(QString, key);
        QFETCH(int, weekday);
        QCOMPARE(GoalDay::weekday(key), std::optional<int>(weekday));
    }

    void labels_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("today") << "2024-05-10"
                               << "Today";
        QTest::newRow("yesterday") << "2024-05-09"
                                   << "Yesterday";
        // Today is fixed at Friday 10 May. Six days back is the furthest past row that still gets
        // a weekday name.
        QTest::newRow("week-ago key by weekday") << "2024-05-04"
                                                 << "Saturday";
        // Seven days back is a Friday again, like today, so the label changes to the date.
        QTest::newRow("older by day and month") << "2024-05-03"
                                                << "May 3";
        QTest::newRow("future by weekday") << "2024-05-12"
                                           << "Sunday";
        QTest::newRow("unparsable unchanged") << "someday"
                                              << "someday";
    }
    void labels()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(GoalDay::label(key, QStringLiteral("2024-05-10")), label);
    }

    void sortsAsStrings()
    {
        QVERIFY(QStringLiteral("2024-09-30") < QStringLiteral("2024-10-01"));
        QVERIFY(GoalDay::format(QDate(2024, 9, 30)) < GoalDay::format(QDate(2024, 10, 1)));
    }

    void weekdayInitialsFollowTheFirstWeekday_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QString>("first");
        QTest::newRow("week from Sunday") << "en_US" << QList<int> {1, 2, 3, 4, 5, 6, 7} << "S";
        // The numbers keep their meaning (1 is Sunday) and only their order follows the locale, so
        // a German week ends with 1.
        QTest::newRow("week from Monday") << "de_DE" << QList<int> {2, 3, 4, 5, 6, 7, 1} << "M";
    }
    void weekdayInitialsFollowTheFirstWeekday()
    {
        QFETCH(QString, locale);
        QFETCH(QList<int>, numbers);
        const QList<GoalDay::WeekdayInitial> initials = GoalDay::weekdayInitials(DayCalendar::forLocale(locale));
        QList<int> got;
        for (const auto& initial : initials)
            got.append(initial.number);
        // This comparison also guards the next line: an empty list fails here and leaves the slot
        // before first() is called on it.
        QCOMPARE(got, numbers);
        QTEST(initials.first().initial, "first");
    }

    void logicalTodayFollowsTheDayStartHour_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("dayStartHour");
        QTest::addColumn<QString>("today");
        const auto local = [](int y, int mo, int d, int h, int mi, int s) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
        };
        // Four hours before 03:59:59 is 23:59:59 on 1 May, so the logical day is still the
        // previous one; one second later it turns.
        QTest::newRow("just before the start") << local(2024, 5, 2, 3, 59, 59) << 4 << "2024-05-01";
        QTest::newRow("at the start") << local(2024, 5, 2, 4, 0, 0) << 4 << "2024-05-02";
        QTest::newRow("start hour 0") << local(2024, 5, 2, 0, 0, 1) << 0 << "2024-05-02";
        // The day start is counted back in elapsed seconds, so on the two change days the logical
        // day turns an hour off the wall clock: at 05:00 on 31 March (02:00 did not exist) and at
        // 03:00 on 27 October (02:00-03:00 happened twice).
        const auto utc
            = [](int mo, int d, int h, int mi) { return QDateTime(QDate(2024, mo, d), QTime(h, mi), Qt::UTC); };
        // The change days are given in UTC because a local 02:59 on 27 October would be ambiguous.
        // Here 02:59 UTC less four hours is 22:59 UTC, which is 23:59 in Berlin on 30 March.
        QTest::newRow("spring change, 04:59 local") << utc(3, 31, 2, 59) << 4 << "2024-03-30";
        QTest::newRow("spring change, 05:00 local") << utc(3, 31, 3, 0) << 4 << "2024-03-31";
        // 01:59 UTC less four hours is 21:59 UTC, still summer time in Berlin, so 23:59 on 26
        // October. One minute later it is midnight on the 27th.
        QTest::newRow("autumn change, second 02:59 local") << utc(10, 27, 1, 59) << 4 << "2024-10-26";
        QTest::newRow("autumn change, 03:00 local") << utc(10, 27, 2, 0) << 4 << "2024-10-27";
    }
    void logicalTodayFollowsTheDayStartHour()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, dayStartHour);
        QFETCH(QString, today);
        QCOMPARE(GoalDay::logicalToday(now, dayStartHour), today);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestGoalDay)
#include "TestGoalDay.moc"
