/*
 * Drives a goals store through its JSON file: a typical case writes the file, builds a store on
 * it, then compares what the store loads, computes, refuses or writes back. init replaces folder
 * and clock before each data row, so no case sees another's file. The order matters: the file is
 * written before makeStore, and a QSignalSpy is attached before the calls whose didChange signals
 * it counts. Weekdays run from 1 for Sunday to 7 for Saturday. Moving the fixed date would shift
 * the expected weekdays, streaks and pruning limit together.
 */
#include "Engine/Day/DailyGoalsStore.h"
#include "Engine/Day/GoalDay.h"
#include "Fakes/ManualClock.h"
#include "Platform/Foundation/JsonCoding.h"
#include "support/StartupEnvironment.h"
#include "support/StoreFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Cell = DayHabitRow::Cell;
using Cells = QList<DayHabitRow::Cell>;
using OptionalKey = std::optional<QString>;

Q_DECLARE_METATYPE(Cells)
Q_DECLARE_METATYPE(OptionalKey)

namespace {

const QUuid goalID = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
const QUuid otherID = QUuid::fromString(QStringLiteral("{66666666-2222-3333-4444-555555555555}"));

// Writes all six keys every time. A case that needs a key to be absent builds its object by hand,
// as loadsGoalsTolerantly does.
QJsonObject goal(const QUuid& id, int target, const QList<int>& weekdays, const QString& createdOn = QString(),
    bool archived = false, const QString& title = QStringLiteral("Stretch"))
{
    QJsonArray days;
    for (const int day : weekdays)
        days.append(day);
    return {{"id", JsonCoding::encodeUuid(id)}, {"title", title}, {"target", target}, {"weekdays", days},
        {"createdOn", createdOn}, {"archived", archived}};
}

// Each call makes a new id, so two entries for the same goal and day stay separate records. No
// note key is written.
QJsonObject entry(const QUuid& goal, const QString& day, int amount)
{
    return {{"id", JsonCoding::encodeUuid(QUuid::createUuid())}, {"goalID", JsonCoding::encodeUuid(goal)}, {"day", day},
        {"amount", amount}, {"loggedAt", 700000000}};
}

// Berlin's daylight-saving dates and an en_US locale.
const StartupEnvironment berlinInAmericanEnglish = StartupEnvironment::zoneAndLocale("Europe/Berlin", "en_US.UTF-8");

} // namespace

// "Now" is noon of Friday 10 May 2024.
class TestDailyGoalsStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each row of its data table. Noon is later
    // than any day start the store accepts (0 to 11), so the logical today is 10 May whatever hour
    // a file sets.
    void init()
    {
        m_folder = std::make_unique<StoreFolder>(QStringLiteral("goals.json"));
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2024, 5, 10), QTime(12, 0), Qt::LocalTime));
    }

    // Values that can be mended do not fail the load: target is clamped to 1..50 and reads as 1
    // when missing, and a weekday list with nothing usable in it means every day.
    void loadsGoalsTolerantly_data()
    {
        QTest::addColumn<QJsonValue>("target");
        QTest::addColumn<QJsonValue>("weekdays");
        QTest::addColumn<int>("loadedTarget");
        QTest::addColumn<QList<int>>("loadedWeekdays");
        // Undefined marks a key that the test leaves out of the file. The null row differs: there
        // the key is written, with a null value.
        const QJsonValue missing(QJsonValue::Undefined);
        const QList<int> everyDay {1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("target 0") << QJsonValue(0) << missing << 1 << everyDay;
        QTest::newRow("target 99") << QJsonValue(99) << missing << 50 << everyDay;
        QTest::newRow("target missing") << missing << missing << 1 << everyDay;
        // 0 and 8 lie outside 1..7 and are dropped, the second 3 is a repeat, and the rest is
        // sorted, which leaves {1, 3}.
        QTest::newRow("weekdays cleaned")
            << QJsonValue(2) << QJsonValue(QJsonArray {0, 8, 3, 3, 1}) << 2 << QList<int> {1, 3};
        QTest::newRow("weekdays empty") << QJsonValue(2) << QJsonValue(QJsonArray {}) << 2 << everyDay;
        QTest::newRow("weekdays out of range") << QJsonValue(2) << QJsonValue(QJsonArray {9}) << 2 << everyDay;
        QTest::newRow("weekdays null") << QJsonValue(2) << QJsonValue(QJsonValue::Null) << 2 << everyDay;
    }
    void loadsGoalsTolerantly()
    {
        QFETCH(QJsonValue, target);
        QFETCH(QJsonValue, weekdays);
        // The title is 100 letters with blanks around them. Trimming has to come before the cut to
        // 80: cutting first would keep the two leading blanks and leave 78 letters.
        QJsonObject stored {{"id", JsonCoding::encodeUuid(goalID).toLower()},
            {"title", QStringLiteral("  ") + QString(100, QLatin1Char('t')) + QStringLiteral(" ")}};
        if (!target.isUndefined())
            stored.insert("target", target);
        if (!weekdays.isUndefined())
            stored.insert("weekdays", weekdays);
        writeFile(QJsonObject {{"goals", QJsonArray {stored}}, {"entries", QJsonArray {}}});
        auto store = makeStore();
        QCOMPARE(store->goals().size(), 1);
        const DailyGoal& loaded = store->goals().first();
        QCOMPARE(loaded.id, goalID);
        QCOMPARE(loaded.title, QString(80, QLatin1Char('t')));
        QTEST(loaded.target, "loadedTarget");
        QTEST(loaded.weekdays, "loadedWeekdays");
        QCOMPARE(loaded.createdOn, QString());
        QCOMPARE(loaded.archived, false);
    }

    // The hour is clamped to 0..11, so -3 becomes 0 and 15 becomes 11; null counts as not set and
    // gives 4.
    void dayStartHourIsClamped_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("hour");
        QTest::newRow("negative") << QJsonValue(-3) << 0;
        QTest::newRow("too late") << QJsonValue(15) << 11;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 4;
        QTest::newRow("seven") << QJsonValue(7) << 7;
    }
    void dayStartHourIsClamped()
    {
        QFETCH(QJsonValue, stored);
        writeFile(QJsonObject {{"goals", QJsonArray {}}, {"entries", QJsonArray {}}, {"dayStartHour", stored}});
        QTEST(makeStore()->dayStartHour(), "hour");
    }

    // One bad record spoils the whole file here: a required key is absent, a value has the wrong
    // type, or the text does not parse. The weekday 9 in loadsGoalsTolerantly_data is merely
    // dropped, but 2.2e77 fits no integer and makes the file unreadable.
    void unreadableFileIsMovedAsideNotLost_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no entries") << QByteArray(R"({"goals":[]})");
        QTest::newRow("goal without title")
            << QByteArray(R"({"goals":[{"id":"11111111-2222-3333-4444-555555555555"}],"entries":[]})");
        QTest::newRow("entry without amount")
            << QByteArray(R"({"goals":[],"entries":[{"id":"11111111-2222-3333-4444-555555555555",)"
                          R"("goalID":"11111111-2222-3333-4444-555555555555","day":"2024-05-10"}]})");
        QTest::newRow("hour as text") << QByteArray(R"({"goals":[],"entries":[],"dayStartHour":"4"})");
        QTest::newRow("weekday beyond any integer")
            << QByteArray(R"({"goals":[{"id":"11111111-2222-3333-4444-555555555555","title":"t",)"
                          R"("weekdays":[1,2.2e77]}],"entries":[]})");
        QTest::newRow("broken json") << QByteArray(R"({"goals":[)");
    }
    void unreadableFileIsMovedAsideNotLost()
    {
        QFETCH(QByteArray, json);
        writeBytes(json);
        auto store = makeStore();
        QVERIFY(store->goals().isEmpty());
        QCOMPARE(store->dayStartHour(), 4);
        // A save of the empty defaults would delete the file; it is moved aside first.
        store->dismissCheckIn(QStringLiteral("2024-05-09"));
        QVERIFY(!QFile::exists(path()));
        // Exactly one file was set aside, and it holds the original bytes unchanged.
        QCOMPARE(m_folder->movedAside(), QList<QByteArray> {json});
    }

    void entriesLoadAndPrune()
    {
        // Without loggedAt the entry takes the clock's time on loading, which can be compared
        // exactly because the clock is manual.
        QJsonObject noNote = entry(goalID, "2024-05-10", 1);
        noNote.remove("loggedAt");
        writeFile(QJsonObject {{"goals", QJsonArray {goal(goalID, 1, {1, 2, 3, 4, 5, 6, 7})}},
            {"entries", QJsonArray {entry(goalID, "2023-11-11", 1), entry(goalID, "2023-11-12", 1), noNote}}});
        auto store = makeStore();
        // The logical today 2024-05-10 minus 180 days is 2023-11-12: that day stays.
        QCOMPARE(store->entries().size(), 2);
        QCOMPARE(store->entries().last().loggedAt, m_clock->now());
        QCOMPARE(store->entries().last().note, std::nullopt);
        QVERIFY(store->log(goalID, 1));
        // log saves at once, so the file holds the two kept entries and then the new one. Index 1
        // is the loaded entry of today; a missing note is written as no key, not as null.
        const QJsonArray written = readFile().value("entries").toArray();
        QCOMPARE(written.size(), 3);
        QVERIFY(!written[1].toObject().contains("note"));
    }

    // A store without goals and entries is represented by no file at all, and a watermark does not
    // change that: dismissCheckIn triggers a save, and the save removes the file.
    void savingDefaultsDeletesTheFile()
    {
        writeFile(QJsonObject {{"goals", QJsonArray {}}, {"entries", QJsonArray {}}});
        auto store = makeStore();
        QSignalSpy changes(store.get(), &DailyGoalsStore::didChange);
        store->dismissCheckIn(QStringLiteral("2024-05-09"));
        QVERIFY(!QFile::exists(path()));
        QCOMPARE(store->checkInWatermark(), std::optional<QString>("2024-05-09"));
        QCOMPARE(changes.size(), 1);
        // The watermark moves forward only, so dismissing 1 May leaves it at 9 May. didChange is
        // sent all the same, so the signal does not prove that a value changed.
        store->dismissCheckIn(QStringLiteral("2024-05-01"));
        QCOMPARE(store->checkInWatermark(), std::optional<QString>("2024-05-09"));
        QCOMPARE(changes.size(), 2);
    }

    // log checks that the goal exists, the amount and the age of the day, but neither the archived
    // flag nor the schedule. The last call shows both: it logs an archived goal due on Mondays for
    // a Friday.
    void logRules()
    {
        writeFile(QJsonObject {
            {"goals", QJsonArray {goal(goalID, 3, {1, 2, 3, 4, 5, 6, 7}), goal(otherID, 1, {2}, QString(), true)}},
            {"entries", QJsonArray {entry(goalID, "2024-05-08", 2)}}});
        auto store = makeStore();
        QSignalSpy changes(store.get(), &DailyGoalsStore::didChange);
        QVERIFY(!store->log(goalID, 0));
        QVERIFY(!store->log(QUuid::createUuid(), 1));
        QCOMPARE(changes.size(), 0);

        // log does not take a day's total below zero. 8 May holds 2, so -3 is stored as -2; the
        // total is then 0, and the next -1 is refused. Logging a past day also raises the
        // watermark to it, within the same single didChange.
        QVERIFY(store->log(goalID, -3, std::nullopt, QStringLiteral("2024-05-08")));
        QCOMPARE(store->entries().last().amount, -2);
        QVERIFY(!store->log(goalID, -1, std::nullopt, QStringLiteral("2024-05-08")));
        QCOMPARE(store->checkInWatermark(), std::optional<QString>("2024-05-08"));
        QCOMPARE(changes.size(), 1);

        // A note of blanks is stored as no note, and a call without a day logs the logical today.
        QVERIFY(store->log(goalID, 1, QStringLiteral("  \n ")));
        QCOMPARE(store->entries().last().note, std::nullopt);
        QCOMPARE(store->entries().last().day, QStringLiteral("2024-05-10"));
        QVERIFY(store->log(goalID, 1, QString(300, QLatin1Char('n'))));
        QCOMPARE(store->entries().last().note->size(), 280);
        // Today leaves the watermark alone; an older past day does not lower it.
        QVERIFY(store->log(goalID, 1, std::nullopt, QStringLiteral("2024-05-01")));
        QCOMPARE(store->checkInWatermark(), std::optional<QString>("2024-05-08"));
        // Archived goals can be logged directly; logHabit is the one that refuses them.
        QVERIFY(store->log(otherID, 1));
    }

    // The limit is the one used on loading, so 180 days back is the oldest day that can be logged.
    // An older entry would be reported as logged and then vanish with the save; it is refused
    // before entries, watermark or signal are touched.
    void logRefusesAnEntryTheSaveWouldPrune()
    {
        writeFile(
            QJsonObject {{"goals", QJsonArray {goal(goalID, 1, {1, 2, 3, 4, 5, 6, 7})}}, {"entries", QJsonArray {}}});
        auto store = makeStore();
        QSignalSpy changes(store.get(), &DailyGoalsStore::didChange);
        QVERIFY(!store->log(goalID, 1, std::nullopt, QStringLiteral("2023-11-11")));
        QVERIFY(store->entries().isEmpty());
        QCOMPARE(store->checkInWatermark(), std::nullopt);
        QCOMPARE(changes.size(), 0);
        QVERIFY(store->log(goalID, 1, std::nullopt, QStringLiteral("2023-11-12")));
        QCOMPARE(store->entries().size(), 1);
    }

    // The goal needs 2 and is due Monday, Wednesday and Friday from 1 May. Tuesday 7 May and
    // Monday 29 April are off although 2 was logged, so schedule and creation day come before the
    // amount. A future due day is off only while nothing is logged: 13 May with 1 is started.
    void cellStates_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("amount");
        QTest::addColumn<int>("cell");
        QTest::newRow("met") << "2024-05-08" << 2 << int(Cell::met);
        QTest::newRow("over") << "2024-05-08" << 5 << int(Cell::met);
        QTest::newRow("started") << "2024-05-08" << 1 << int(Cell::started);
        QTest::newRow("missed in the past") << "2024-05-08" << 0 << int(Cell::missed);
        QTest::newRow("missed today") << "2024-05-10" << 0 << int(Cell::missed);
        QTest::newRow("negative total") << "2024-05-08" << -2 << int(Cell::missed);
        QTest::newRow("future empty") << "2024-05-13" << 0 << int(Cell::off);
        QTest::newRow("future started") << "2024-05-13" << 1 << int(Cell::started);
        QTest::newRow("unscheduled weekday") << "2024-05-07" << 2 << int(Cell::off);
        QTest::newRow("before created") << "2024-04-29" << 2 << int(Cell::off);
    }
    void cellStates()
    {
        QFETCH(QString, day);
        QFETCH(int, amount);
        QJsonArray entries;
        if (amount != 0)
            entries.append(entry(goalID, day, amount));
        // Monday, Wednesday, Friday from 1 May.
        writeFile(QJsonObject {{"goals", QJsonArray {goal(goalID, 2, {2, 4, 6}, "2024-05-01")}}, {"entries", entries}});
        auto store = makeStore();
        QTEST(int(store->cellState(store->goals().first(), day)), "cell");
        // cellState judges the goal it is handed, so a changed copy is enough and the store stays
        // as it was. Archived gives off even for a met day.
        DailyGoal archived = store->goals().first();
        archived.archived = true;
        QCOMPARE(store->cellState(archived, day), Cell::off);
    }

    // The count runs backwards from D over due days. A D that is not met yet is passed over
    // instead of ending the streak, so five met days before it give 5, and meeting D gives 6.
    void streaks_data()
    {
        QTest::addColumn<QStringList>("metDays");
        QTest::addColumn<int>("streak");
        // Friday D = 2024-05-10; created Monday 29 April; due Mon, Wed, Fri.
        const QStringList allBefore {"2024-04-29", "2024-05-01", "2024-05-03", "2024-05-06", "2024-05-08"};
        QTest::newRow("D not yet met") << allBefore << 5;
        QTest::newRow("D met") << (allBefore + QStringList {"2024-05-10"}) << 6;
        // Friday 3 May is missing: 8 and 6 May count, then the gap stops the count at 2 and the
        // two earlier days no longer matter.
        QTest::newRow("gap ends the count")
            << QStringList {"2024-04-29", "2024-05-01", "2024-05-06", "2024-05-08"} << 2;
        QTest::newRow("unscheduled days do not count") << (allBefore + QStringList {"2024-05-07", "2024-05-09"}) << 5;
        QTest::newRow("nothing") << QStringList {} << 0;
    }
    void streaks()
    {
        QFETCH(QStringList, metDays);
        QJsonArray entries;
        for (const QString& day : metDays)
            entries.append(entry(goalID, day, 1));
        writeFile(QJsonObject {{"goals", QJsonArray {goal(goalID, 1, {2, 4, 6}, "2024-04-29")}}, {"entries", entries}});
        auto store = makeStore();
        QTEST(store->streak(store->goals().first(), QStringLiteral("2024-05-10")), "streak");
    }

    void longestStreakIsBounded()
    {
        QJsonArray entries;
        // Both ends are included, which gives 181 days from 2023-11-12 to 2024-05-10, exactly the
        // days that pruning keeps.
        for (int back = 0; back <= 180; ++back)
            entries.append(entry(goalID, *GoalDay::key(QStringLiteral("2024-05-10"), -back), 1));
        writeFile(QJsonObject {{"goals", QJsonArray {goal(goalID, 1, {1, 2, 3, 4, 5, 6, 7})}}, {"entries", entries}});
        auto store = makeStore();
        QCOMPARE(store->streak(store->goals().first(), QStringLiteral("2024-05-10")), 181);
        DailyGoal archived = store->goals().first();
        archived.archived = true;
        QCOMPARE(store->streak(archived, QStringLiteral("2024-05-10")), 0);
    }

    // The search goes back from yesterday to the latest day on which a goal was due and nothing
    // was logged. Days up to the watermark are not asked about again, so after the dismissal no
    // older Wednesday comes up.
    void pendingCheckIn()
    {
        // Due Wednesday only: yesterday (Thursday) is not due, the day before is and is empty.
        writeFile(QJsonObject {{"goals", QJsonArray {goal(goalID, 1, {4})}}, {"entries", QJsonArray {}}});
        auto store = makeStore();
        QCOMPARE(store->pendingCheckInDay(), std::optional<QString>("2024-05-08"));
        store->dismissCheckIn(QStringLiteral("2024-05-08"));
        QCOMPARE(store->pendingCheckInDay(), std::nullopt);
    }

    void pendingCheckInSkipsCheckedInDays()
    {
        // One entry makes a day checked in, even below target or for one of several due goals. 9
        // May has 1 of 3; on 8 May both goals are due and only the second has an entry; 7 May is
        // the first day back with nothing.
        writeFile(QJsonObject {{"goals", QJsonArray {goal(goalID, 3, {1, 2, 3, 4, 5, 6, 7}), goal(otherID, 1, {4})}},
            {"entries", QJsonArray {entry(goalID, "2024-05-09", 1), entry(otherID, "2024-05-08", 1)}}});
        auto store = makeStore();
        QCOMPARE(store->pendingCheckInDay(), std::optional<QString>("2024-05-07"));
        QVERIFY(DailyGoalsStore(*m_clock, m_folder->filePath("empty")).pendingCheckInDay() == std::nullopt);
    }

    // A span of n gives n cells, oldest first, ending with the day asked for. For span 4 these are
    // 7 and 8 May with nothing, 9 May with 1 of 3 and 10 May with 5 of 3.
    void habitRows_data()
    {
        QTest::addColumn<int>("span");
        QTest::addColumn<Cells>("cells");
        QTest::newRow("span 0") << 0 << Cells {};
        QTest::newRow("span 1") << 1 << Cells {Cell::met};
        QTest::newRow("span 4") << 4 << Cells {Cell::missed, Cell::missed, Cell::started, Cell::met};
    }
    void habitRows()
    {
        QFETCH(int, span);
        writeFile(QJsonObject {
            {"goals", QJsonArray {goal(otherID, 1, {1}, QString(), true), goal(goalID, 3, {1, 2, 3, 4, 5, 6, 7})}},
            {"entries",
                QJsonArray {
                    entry(goalID, "2024-05-10", 5), entry(goalID, "2024-05-09", 1), entry(otherID, "2024-05-10", 1)}}});
        auto store = makeStore();
        // The archived goal gets no row in spite of its entry for the day. count is the plain
        // total and may exceed the target. The streak does not depend on the span: it is 1 even
        // for span 0.
        const QList<DayHabitRow> rows = store->habitRows(QStringLiteral("2024-05-10"), span);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().id, goalID);
        QCOMPARE(rows.first().name, QStringLiteral("Stretch"));
        QCOMPARE(rows.first().count, 5);
        QCOMPARE(rows.first().target, 3);
        QCOMPARE(rows.first().streak, 1);
        QCOMPARE(rows.first().cadence, QStringLiteral("Every day"));
        QTEST(rows.first().cells, "cells");
    }

    void habitRowsOfFourteenDaysAndOrder()
    {
        writeFile(QJsonObject {
            {"goals", QJsonArray {goal(otherID, 1, {2}, "", false, "Zebra"), goal(goalID, 1, {2}, "", false, "Apple")}},
            {"entries", QJsonArray {entry(goalID, "2024-05-10", 2), entry(goalID, "2024-05-10", -4)}}});
        auto store = makeStore();
        // Rows keep the order of the goals in the file, so Zebra stays before Apple. Apple's
        // entries for the day add up to 2 - 4 = -2, which its row shows as 0.
        const QList<DayHabitRow> rows = store->habitRows(QStringLiteral("2024-05-10"), 14);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].name, QStringLiteral("Zebra"));
        QCOMPARE(rows[1].count, 0);
        QCOMPARE(rows[1].cells.size(), 14);
        // 27 April is a Saturday; Mondays 29 April and 6 May are due and missed.
        QCOMPARE(rows[1].cells[2], Cell::missed);
        QCOMPARE(rows[1].cells[9], Cell::missed);
        QCOMPARE(rows[1].cells.count(Cell::off), 12);
    }

    // All seven days, Monday to Friday, and Saturday with Sunday have names of their own. Other
    // sets are listed in the locale's week order, so {1, 2} reads Sun, Mon in en_US and Mon, Sun
    // in en_GB.
    void cadence_data()
    {
        QTest::addColumn<QList<int>>("weekdays");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("cadence");
        QTest::newRow("every day") << QList<int> {1, 2, 3, 4, 5, 6, 7} << "en_US"
                                   << "Every day";
        QTest::newRow("weekdays") << QList<int> {2, 3, 4, 5, 6} << "en_US"
                                  << "Weekdays";
        QTest::newRow("weekends") << QList<int> {1, 7} << "en_US"
                                  << "Weekends";
        QTest::newRow("four days") << QList<int> {2, 3, 4, 5} << "en_US"
                                   << "Mon, Tue, Wed, Thu";
        QTest::newRow("three days") << QList<int> {2, 4, 6} << "en_US"
                                    << "Mon, Wed, Fri";
        QTest::newRow("week from Sunday") << QList<int> {1, 2} << "en_US"
                                          << "Sun, Mon";
        QTest::newRow("week from Monday") << QList<int> {1, 2} << "en_GB"
                                          << "Mon, Sun";
        QTest::newRow("repeats ignored") << QList<int> {7, 7, 1, 1} << "en_US"
                                         << "Weekends";
        QTest::newRow("empty") << QList<int> {} << "en_US"
                               << "";
    }
    void cadence()
    {
        QFETCH(QList<int>, weekdays);
        QFETCH(QString, locale);
        DailyGoal goal;
        goal.weekdays = weekdays;
        QTEST(goal.cadenceDescription(DayCalendar::forLocale(locale)), "cadence");
    }

    // logHabit is stricter than log: it also wants a due day that is not in the future and a goal
    // that is not archived. Friday 26 April fits the schedule but lies before the creation on 29
    // April. Refused calls and logs for today leave the watermark unset.
    void logHabitRefusals_data()
    {
        QTest::addColumn<QUuid>("id");
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("delta");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<OptionalKey>("watermark");
        QTest::newRow("today") << goalID << "2024-05-10" << 1 << true << std::optional<QString>();
        QTest::newRow("past due day") << goalID << "2024-05-08" << 1 << true << std::optional<QString>("2024-05-08");
        QTest::newRow("tomorrow") << goalID << "2024-05-11" << 1 << false << std::optional<QString>();
        QTest::newRow("before created") << goalID << "2024-04-26" << 1 << false << std::optional<QString>();
        QTest::newRow("not due") << goalID << "2024-05-09" << 1 << false << std::optional<QString>();
        QTest::newRow("archived") << otherID << "2024-05-10" << 1 << false << std::optional<QString>();
        QTest::newRow("unknown") << QUuid::createUuid() << "2024-05-10" << 1 << false << std::optional<QString>();
        QTest::newRow("take back from nothing") << goalID << "2024-05-10" << -1 << false << std::optional<QString>();
        // 6 May starts with 2, so taking back 1 is allowed and stored as an entry of -1. As a past
        // day it also raises the watermark.
        QTest::newRow("take back one") << goalID << "2024-05-06" << -1 << true << std::optional<QString>("2024-05-06");
    }
    void logHabitRefusals()
    {
        QFETCH(QUuid, id);
        QFETCH(QString, day);
        QFETCH(int, delta);
        QFETCH(bool, logged);
        writeFile(QJsonObject {{"goals",
                                   QJsonArray {goal(goalID, 1, {2, 4, 6}, "2024-04-29"),
                                       goal(otherID, 1, {1, 2, 3, 4, 5, 6, 7}, "", true)}},
            {"entries", QJsonArray {entry(goalID, "2024-05-06", 2)}}});
        auto store = makeStore();
        QSignalSpy changes(store.get(), &DailyGoalsStore::didChange);
        // The outcome is read from its effects: the file starts with one entry, so a logged call
        // gives two entries and one signal.
        store->logHabit(id, day, delta);
        QCOMPARE(store->entries().size(), logged ? 2 : 1);
        QCOMPARE(changes.size(), logged ? 1 : 0);
        QTEST(store->checkInWatermark(), "watermark");
        if (logged)
            QCOMPARE(store->entries().last().amount, delta);
    }

private:
    // The store is built with the clock and folder that init made, and no test keeps it beyond its
    // own run, so it is gone before the next init replaces them.
    std::unique_ptr<DailyGoalsStore> makeStore()
    {
        return std::make_unique<DailyGoalsStore>(*m_clock, m_folder->path());
    }
    QString path() const { return m_folder->storeFile(); }
    void writeFile(const QJsonObject& object) { writeBytes(QJsonDocument(object).toJson()); }
    // QVERIFY needs a function that returns void. On a failed write it marks the case as failed
    // but leaves only this helper, so the test itself goes on.
    void writeBytes(const QByteArray& bytes) { QVERIFY(m_folder->write(bytes)); }
    QJsonObject readFile() const { return QJsonDocument::fromJson(m_folder->read()).object(); }

    std::unique_ptr<StoreFolder> m_folder;
    std::unique_ptr<ManualClock> m_clock;
};

QTEST_GUILESS_MAIN(TestDailyGoalsStore)
#include "TestDailyGoalsStore.moc"
