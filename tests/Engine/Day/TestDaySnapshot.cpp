/*
 * Builds DaySnapshot values from a viewed day, today's date, a list of blocks, a clock time and
 * the hour at which the logical day begins, then checks the order, states, progress and hero
 * derived from them. The moment is passed in explicitly, so no fake clock is needed. Comparing the
 * first two arguments decides whether the viewed day is past, current or future. Block starts are
 * minutes after midnight, while progress and countdowns are in seconds.
 */
#include "Engine/Day/DaySnapshot.h"
#include "support/StartupEnvironment.h"

#include <QTest>

namespace {

const QString today = QStringLiteral("2024-05-10");

TimeBlock block(int start, int duration, const QString& title = QStringLiteral("Task"),
    TimeBlock::Mark mark = TimeBlock::Mark::unmarked, std::optional<bool> focus = false)
{
    return TimeBlock::make(today, start, duration, title, focus, mark);
}

QDateTime at(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 5, 10), QTime(hour, minute, second), Qt::LocalTime);
}

QStringList titles(const QList<TimeBlock>& blocks)
{
    QStringList result;
    for (const TimeBlock& b : blocks)
        result.append(b.title);
    return result;
}

// Berlin's daylight-saving dates and an en_US locale.
const StartupEnvironment berlinInAmericanEnglish = StartupEnvironment::zoneAndLocale("Europe/Berlin", "en_US.UTF-8");

} // namespace

class TestDaySnapshot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ordersByTheLogicalDay()
    {
        const QList<TimeBlock> blocks {
            block(60, 30, "Late"), block(1380, 30, "Night"), block(540, 30, "First"), block(540, 30, "Second")};
        // Minute 60 lies before the 4 o'clock boundary, so it sorts as 1500, after 1380. The two
        // blocks at 540 keep the order in which they were given. With today one day ahead of the
        // viewed day there is no current second, although a time is passed.
        const DaySnapshot snapshot(today, "2024-05-11", blocks, at(12, 0), 4);
        QCOMPARE(titles(snapshot.blocks()), (QStringList {"First", "Second", "Night", "Late"}));
        QCOMPARE(snapshot.nowSeconds(), std::nullopt);
        QVERIFY(snapshot.isPast());
    }

    void smallHoursBelongToTheDayBefore()
    {
        const TimeBlock late = block(60, 60);
        const DaySnapshot snapshot(today, today, {late}, at(1, 30), 4);
        // 01:30 counts as 25:30 of the logical day, which is 91800 seconds. The block's start at
        // 01:00 shifts the same way to 90000, so 1800 of its 3600 seconds have elapsed.
        QCOMPARE(snapshot.nowSeconds(), std::optional<qint64>(91800));
        QCOMPARE(snapshot.actives().size(), 1);
        const auto running = snapshot.progress(late);
        QVERIFY(running);
        QCOMPARE(running->elapsed, 1800);
        QCOMPARE(running->remaining, 1800);
        QCOMPARE(running->progress, 0.5);
        QCOMPARE(snapshot.hero().kind, DaySnapshot::Hero::Kind::running);
    }

    void endSecondIsNotRunning()
    {
        const TimeBlock ended = block(540, 30);
        // The block ends at minute 570, exactly 09:30, and the end second no longer belongs to it.
        // Without a mark it is missed, and as nothing follows, the hero closes the day.
        const DaySnapshot snapshot(today, today, {ended}, at(9, 30), 4);
        QVERIFY(snapshot.actives().isEmpty());
        QCOMPARE(snapshot.state(ended), DaySnapshot::BlockState::missed);
        QCOMPARE(snapshot.lastEndedBlock(), std::optional<TimeBlock>(ended));
        QCOMPARE(snapshot.hero().kind, DaySnapshot::Hero::Kind::closed);
    }

    void markedBlocksAreNeverActiveButCanBeNext()
    {
        const TimeBlock doneNow = block(540, 60, "Done now", TimeBlock::Mark::done);
        const TimeBlock skippedLater = block(700, 30, "Skipped later", TimeBlock::Mark::skipped);
        // At 09:30 the done block still spans the present, yet its mark takes it out of the active
        // list and leaves it without progress. A skipped block can still be next, so the countdown
        // runs from minute 570 to 700, which is 7800 seconds.
        const DaySnapshot snapshot(today, today, {doneNow, skippedLater}, at(9, 30), 4);
        QVERIFY(snapshot.actives().isEmpty());
        QCOMPARE(snapshot.progress(doneNow), std::nullopt);
        QCOMPARE(snapshot.next(), std::optional<TimeBlock>(skippedLater));
        QCOMPARE(snapshot.hero().kind, DaySnapshot::Hero::Kind::next);
        QCOMPARE(snapshot.hero().block, std::optional<TimeBlock>(skippedLater));
        QCOMPARE(snapshot.hero().until, (700 - 570) * 60);
        QCOMPARE(snapshot.state(doneNow), DaySnapshot::BlockState::done);
        QCOMPARE(snapshot.state(skippedLater), DaySnapshot::BlockState::skipped);
    }

    void heroes_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("withBlocks");
        // The enum travels as int, so the column needs no metatype for Hero::Kind.
        QTest::addColumn<int>("kind");
        QTest::newRow("future day") << "2024-05-12" << true << int(DaySnapshot::Hero::Kind::planned);
        QTest::newRow("past day") << "2024-05-01" << true << int(DaySnapshot::Hero::Kind::closed);
        QTest::newRow("today finished") << today << true << int(DaySnapshot::Hero::Kind::closed);
        QTest::newRow("empty today") << today << false << int(DaySnapshot::Hero::Kind::unplanned);
        QTest::newRow("empty future") << "2024-05-12" << false << int(DaySnapshot::Hero::Kind::unplanned);
    }
    void heroes()
    {
        QFETCH(QString, day);
        QFETCH(bool, withBlocks);
        QList<TimeBlock> blocks;
        if (withBlocks)
            blocks = {block(600, 30, "B", TimeBlock::Mark::skipped), block(480, 45, "A", TimeBlock::Mark::done),
                block(700, 15, "C")};
        // At 23:00 the last block, which ended at minute 715, is over, so today closes like a past
        // day. The blocks are given out of order, so the planned hero has to find A at 480 behind
        // B. The closed total is 30 + 45 + 15 = 90 minutes and includes the skipped and the
        // unmarked block.
        const DaySnapshot snapshot(day, today, blocks, at(23, 0), 4);
        QTEST(int(snapshot.hero().kind), "kind");
        if (snapshot.hero().kind == DaySnapshot::Hero::Kind::planned)
            QCOMPARE(snapshot.hero().block->title, QStringLiteral("A"));
        if (snapshot.hero().kind == DaySnapshot::Hero::Kind::closed) {
            QCOMPARE(snapshot.hero().done, 1);
            QCOMPARE(snapshot.hero().count, 3);
            QCOMPARE(snapshot.hero().totalMinutes, 90);
        }
    }

    void pastUnmarkedBlocksAreUpcoming()
    {
        const TimeBlock old = block(540, 30);
        // A past day has no current second to compare with, so its unmarked block does not turn
        // missed and none is reported as last ended.
        const DaySnapshot snapshot(today, "2024-05-11", {old}, at(12, 0), 4);
        QCOMPARE(snapshot.state(old), DaySnapshot::BlockState::upcoming);
        QCOMPARE(snapshot.lastEndedBlock(), std::nullopt);
    }

    void runningSoonestPrefersTheEarlierOnATie()
    {
        const TimeBlock first = block(540, 60, "First");
        const TimeBlock second = block(570, 30, "Second");
        const TimeBlock longer = block(550, 120, "Longer");
        // At minute 580 First and Second both have 20 minutes left and Longer has 90. First is
        // given last, so the tie has to be settled by start and not by position in the list.
        const DaySnapshot snapshot(today, today, {longer, second, first}, at(9, 40), 4);
        QCOMPARE(snapshot.actives().size(), 3);
        QCOMPARE(snapshot.runningSoonest()->block.title, QStringLiteral("First"));
        QCOMPARE(snapshot.hero().running.size(), 3);
    }

    void shortBlocksRunAtLeastAMinute()
    {
        // A block's progress is measured over at least 60 s, whatever its stored length.
        const TimeBlock tiny {QUuid::createUuid(), today, 540, 0, "Tiny", false, TimeBlock::Mark::unmarked};
        // A zero length ends the block in the second it starts, so at 09:00:00 it is already over.
        // The aggregate initialisation above stores that length without going through
        // TimeBlock::make.
        const DaySnapshot snapshot(today, today, {tiny}, at(9, 0, 0), 4);
        QCOMPARE(snapshot.actives().size(), 0);
        QCOMPARE(snapshot.state(tiny), DaySnapshot::BlockState::missed);
        const TimeBlock one = block(540, 5);
        const DaySnapshot running(today, today, {one}, at(9, 0, 30), 4);
        QCOMPARE(running.progress(one)->remaining, 270);
    }

    void activeFocusBlock()
    {
        const TimeBlock chores = block(540, 60, "Chores");
        const TimeBlock writing = block(550, 60, "Writing", TimeBlock::Mark::unmarked, true);
        // At 09:20 both blocks run, and the focus block wins although Chores started earlier and
        // ends sooner. Without a focus block the running ordinary one is returned, but it adds no
        // focus sessions.
        QCOMPARE(DaySnapshot(today, today, {chores, writing}, at(9, 20), 4).activeFocusBlock(),
            std::optional<TimeBlock>(writing));
        const DaySnapshot choresOnly(today, today, {chores}, at(9, 20), 4);
        QCOMPARE(choresOnly.activeFocusBlock(), std::optional<TimeBlock>(chores));
        QCOMPARE(choresOnly.focusSessionsDone(25, 5), 0);
    }

    void focusSessions_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("breakLength");
        QTest::addColumn<int>("planned");
        QTest::addColumn<int>("done");
        // Planned divides a focus block's minutes by the session length, drops the remainder and
        // ignores breaks: 120, 30 and 50 over 25 give 4 + 1 + 2, the skipped block included.
        QTest::newRow("standard, midway") << QTime(10, 5) << 25 << 5 << 4 + 1 + 2 << 1 + 2;
        // In a running block a session counts as done once its break is over too. 29 minutes are
        // short of 25 + 5 and give 0, while the 65 minutes of the row above give 2. The 1 comes
        // from the block marked done.
        QTest::newRow("standard, a session without its break") << QTime(9, 29) << 25 << 5 << 7 << 1 + 0;
        // 119 minutes hold one full cycle of 60, and the 30-minute block is too short for a
        // session of 50.
        QTest::newRow("long, near the end") << QTime(10, 59) << 50 << 10 << 2 + 0 + 1 << 0 + 1;
        // A zero session length has to give zero sessions rather than a division by zero.
        QTest::newRow("rhythm off") << QTime(10, 5) << 0 << 0 << 0 << 0;
    }
    void focusSessions()
    {
        QFETCH(QTime, now);
        QFETCH(int, length);
        QFETCH(int, breakLength);
        const QList<TimeBlock> blocks {
            block(540, 120, "Deep work", TimeBlock::Mark::unmarked, true),
            block(420, 30, "Study", TimeBlock::Mark::done, true),
            block(1200, 50, "Read", TimeBlock::Mark::skipped, true),
            block(480, 60, "Email", TimeBlock::Mark::done, false),
        };
        const DaySnapshot snapshot(today, today, blocks, QDateTime(QDate(2024, 5, 10), now, Qt::LocalTime), 4);
        QTEST(snapshot.focusSessionsPlanned(length), "planned");
        QTEST(snapshot.focusSessionsDone(length, breakLength), "done");
        // This count does not look at focus, so Email is in it as well as Study.
        QCOMPARE(snapshot.doneCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestDaySnapshot)
#include "TestDaySnapshot.moc"
