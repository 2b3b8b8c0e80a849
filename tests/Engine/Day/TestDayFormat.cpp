/*
 * Checks how minutes, clock times, dates and lengths become text, and how routines get their
 * labels from that text. Many expected strings exist in a 24-hour and a 12-hour form, and the
 * cases pick one by asking DayFormat::uses24Hour(). The locale therefore has to be settled before
 * anything is formatted: the static environment object is built before main runs. One run covers
 * one clock, so a change to the formatting needs both runs to be checked.
 */
#include "Engine/Day/DayFormat.h"
#include "Engine/Day/Routine.h"

#include "support/StartupEnvironment.h"

#include <QTest>

namespace {

// Alone the program runs on en_US's 12-hour clock; ctest runs it once more with en_GB (a 24-hour
// clock) and DAY_CLOCK_HOURS=24. DAY_CLOCK_HOURS says which clock the run expects.
const StartupEnvironment dayFormatClock = qEnvironmentVariableIsSet("DAY_CLOCK_HOURS")
    ? StartupEnvironment {}
    : StartupEnvironment {
        {"TZ", "Europe/Berlin"}, {"LC_ALL", "en_US.UTF-8"}, {"LANG", "en_US.UTF-8"}, {"DAY_CLOCK_HOURS", "12"}};

} // namespace

class TestDayFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The other cases choose their expected text by uses24Hour() itself, so a wrong decision could
    // go unnoticed there. This one compares it with the environment instead.
    void decidesTheClockFromTheLocale() { QCOMPARE(DayFormat::uses24Hour(), qgetenv("DAY_CLOCK_HOURS") == "24"); }

    // Minutes count from midnight and wrap at 1440 in both directions: -30 becomes 1410, which is
    // 23:30, and 1500 becomes 60, which is 01:00. On the 12-hour clock, hour 0 and hour 12 both
    // read 12, and the hour has no leading zero.
    void time_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("twentyFour");
        QTest::addColumn<QString>("twelve");
        QTest::newRow("midnight") << 0 << "00:00"
                                  << "12:00am";
        QTest::newRow("morning") << 540 << "09:00"
                                 << "9:00am";
        QTest::newRow("before noon") << 719 << "11:59"
                                     << "11:59am";
        QTest::newRow("noon") << 720 << "12:00"
                              << "12:00pm";
        QTest::newRow("afternoon") << 780 << "13:00"
                                   << "1:00pm";
        QTest::newRow("evening") << 1110 << "18:30"
                                 << "6:30pm";
        QTest::newRow("negative wraps") << -30 << "23:30"
                                        << "11:30pm";
        QTest::newRow("a day wraps") << 1440 << "00:00"
                                     << "12:00am";
        QTest::newRow("past a day") << 1500 << "01:00"
                                    << "1:00am";
    }
    void time()
    {
        QFETCH(int, minutes);
        QFETCH(QString, twentyFour);
        QFETCH(QString, twelve);
        QCOMPARE(DayFormat::time(minutes), DayFormat::uses24Hour() ? twentyFour : twelve);
    }

    // Same rules as time_data with seconds added: the hour is padded on the 24-hour clock only,
    // minutes and seconds on both.
    void clock_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("twentyFour");
        QTest::addColumn<QString>("twelve");
        QTest::newRow("morning") << QTime(9, 5, 7) << "09:05:07"
                                 << "9:05:07am";
        QTest::newRow("noon") << QTime(12, 0, 0) << "12:00:00"
                              << "12:00:00pm";
        QTest::newRow("midnight") << QTime(0, 0, 1) << "00:00:01"
                                  << "12:00:01am";
        QTest::newRow("evening") << QTime(23, 59, 59) << "23:59:59"
                                 << "11:59:59pm";
    }
    void clock()
    {
        QFETCH(QTime, time);
        QFETCH(QString, twentyFour);
        QFETCH(QString, twelve);
        const QDateTime date(QDate(2024, 5, 10), time, Qt::LocalTime);
        QCOMPARE(DayFormat::clock(date), DayFormat::uses24Hour() ? twentyFour : twelve);
    }

    void datesFollowTheLocale()
    {
        const bool british = DayFormat::uses24Hour();
        QCOMPARE(DayFormat::shortDate(QStringLiteral("2024-12-14")), british ? "14 Dec" : "Dec 14");
        // Text that is not a day key comes back unchanged from shortDate, while chip has
        // placeholders for it, a question mark and an en dash.
        QCOMPARE(DayFormat::shortDate(QStringLiteral("next week")), QStringLiteral("next week"));
        // The parentheses around the braced Chip keep its comma from splitting the macro's
        // arguments.
        QCOMPARE(DayFormat::chip(QStringLiteral("2024-05-06")), (DayFormat::Chip {"MON", "6"}));
        QCOMPARE(DayFormat::chip(QStringLiteral("2024-5")), (DayFormat::Chip {"?", QStringLiteral("\u2013")}));
    }

    // One number is read in two units: countdown takes seconds, span and duration take minutes. So
    // 90 is 01:30 as a countdown, but 1h 30m or 1.5h as a length.
    void lengths_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<QString>("span");
        QTest::addColumn<QString>("duration");
        QTest::newRow("zero") << qint64(0) << "00:00"
                              << "0m"
                              << "0m";
        QTest::newRow("negative") << qint64(-5) << "00:00"
                                  << "-5m"
                                  << "-5m";
        QTest::newRow("45") << qint64(45) << "00:45"
                            << "45m"
                            << "45m";
        QTest::newRow("59") << qint64(59) << "00:59"
                            << "59m"
                            << "59m";
        QTest::newRow("60") << qint64(60) << "01:00"
                            << "1h"
                            << "1h";
        QTest::newRow("61") << qint64(61) << "01:01"
                            << "1h 1m"
                            << "1.0h";
        QTest::newRow("90") << qint64(90) << "01:30"
                            << "1h 30m"
                            << "1.5h";
        QTest::newRow("100") << qint64(100) << "01:40"
                             << "1h 40m"
                             << "1.7h";
        QTest::newRow("120") << qint64(120) << "02:00"
                             << "2h"
                             << "2h";
        // countdown stops at zero. span divides with truncation toward zero, so hours and rest
        // both carry the sign: -90 gives -1 and -30. duration writes anything below 60 as plain
        // minutes.
        QTest::newRow("-90") << qint64(-90) << "00:00"
                             << "-1h -30m"
                             << "-90m";
        QTest::newRow("307") << qint64(307) << "05:07"
                             << "5h 7m"
                             << "5.1h";
        // 3599 is the last countdown without an hours field. As minutes it is 59.98 hours, rounded
        // to 60.0h; the decimal is dropped only for whole hours, as in the 3600 row.
        QTest::newRow("3599") << qint64(3599) << "59:59"
                              << "59h 59m"
                              << "60.0h";
        QTest::newRow("3600") << qint64(3600) << "1:00:00"
                              << "60h"
                              << "60h";
        QTest::newRow("3723") << qint64(3723) << "1:02:03"
                              << "62h 3m"
                              << "62.0h";
    }
    void lengths()
    {
        QFETCH(qint64, value);
        QTEST(DayFormat::countdown(value), "countdown");
        QTEST(DayFormat::span(value), "span");
        QTEST(DayFormat::duration(value), "duration");
    }

    void defaultRoutineLabelsUseTheClock()
    {
        const QList<Routine>& routines = Routine::defaults();
        QCOMPARE(routines.size(), 6);
        QStringList titles;
        int focus = 0;
        for (const Routine& routine : routines) {
            titles.append(routine.title);
            focus += routine.isFocus ? 1 : 0;
        }
        QCOMPARE(
            titles, (QStringList {"Deep work", "Walk", "Gym", "Brush & wind down", "Read", "Journal & plan tomorrow"}));
        // A sum of 2 together with the check on indexes 0 and 4 proves that the other four
        // routines are not focus routines.
        QCOMPARE(focus, 2);
        QVERIFY(routines[0].isFocus && routines[4].isFocus);
        const bool h24 = DayFormat::uses24Hour();
        QCOMPARE(routines[0].label,
            h24 ? QStringLiteral("Deep work \u00B7 09:00") : QStringLiteral("Deep work \u00B7 9:00am"));
        QCOMPARE(routines[2].label, h24 ? QStringLiteral("Gym \u00B7 18:30") : QStringLiteral("Gym \u00B7 6:30pm"));
        QCOMPARE(routines[0].start, 540);
        QCOMPARE(routines[0].duration, 120);
        // Built once: the same ids on every read.
        QCOMPARE(Routine::defaults()[0].id, routines[0].id);
    }

    void routineDecodingFallsBackToTheClockLabel()
    {
        // With a title alone, start falls back to 540 and duration to 30, Read counts as focus,
        // and the label is made from title and start.
        const auto routine = Routine::fromJson(QJsonObject {{"title", "Read"}});
        QVERIFY(routine);
        QCOMPARE(routine->start, 540);
        QCOMPARE(routine->duration, 30);
        QVERIFY(routine->isFocus);
        QCOMPARE(routine->label,
            DayFormat::uses24Hour() ? QStringLiteral("Read \u00B7 09:00") : QStringLiteral("Read \u00B7 9:00am"));
        // The made-up label is for a missing key only; a label that is present is kept as it
        // stands.
        const auto labelled = Routine::fromJson(QJsonObject {{"title", "Read"}, {"label", ""}});
        QVERIFY(labelled);
        QCOMPARE(labelled->label, QString());
    }
};

// The macro supplies main, which creates the application after the static environment object has
// been built.
QTEST_GUILESS_MAIN(TestDayFormat)
#include "TestDayFormat.moc"
