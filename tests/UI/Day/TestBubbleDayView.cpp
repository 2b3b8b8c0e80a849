/*
 * Drives the whole day view against real stores in a temporary folder, with a clock and a main
 * queue that move only when a test moves them. Actions go in through perform(), the child views'
 * callbacks or clicks; the results are read back from the stores, from the labels and rows, and
 * from the view's reload count. The fixture is declared before the view in each test, so the view
 * is destroyed first and never outlives the stores it was given. Times are minutes from midnight,
 * so 660 is 11:00.
 */
#include "DayViewFixture.h"

#include "UI/Day/DayBlockDot.h"
#include "UI/Day/DayBlockRow.h"
#include "UI/Day/DayBlocksRailView.h"
#include "UI/Day/DayHabitsStripView.h"
#include "UI/Day/DayHeaderStrip.h"
#include "UI/Day/DayHeroCard.h"
#include "UI/Day/DayInterstitialCard.h"
#include "UI/Day/DayJournalView.h"
#include "UI/Day/DayWeekChip.h"
#include "UI/Day/DayWeekStrip.h"
#include "UI/Kit/DayMicButton.h"
#include "UI/Kit/DaySegmented.h"
#include "UI/Kit/DayTextField.h"
#include "support/NoRoomToWrite.h"

#include <QLabel>
#include <QTest>

namespace {

using Kind = DayAction::Kind;

// A chip without a day becomes an empty string, so the list keeps one entry per chip and positions
// still match.
QStringList chipDays(const BubbleDayView& view)
{
    QStringList days;
    for (const DayWeekChip* chip : view.weekStrip()->chips())
        days.append(chip->day().value_or(QString()));
    return days;
}

} // namespace

// Runs in Berlin time with a 24-hour locale; "now" is 11:00 on Monday 1 July 2024.
class TestBubbleDayView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshViewShowsTheLogicalWeekAndAnUnplannedToday()
    {
        DayViewFixture fixture;
        auto view = fixture.view();
        QCOMPARE(view->selectedDay(), DayViewFixture::today);
        QCOMPARE(chipDays(*view),
            QStringList(
                {"2024-06-29", "2024-06-30", "2024-07-01", "2024-07-02", "2024-07-03", "2024-07-04", "2024-07-05"}));
        // The strip starts two days before today, so today is the third chip.
        QVERIFY(view->weekStrip()->chips()[2]->isSelected());
        QCOMPARE(view->heroCard()->titleLabel()->text(), QStringLiteral("Nothing planned yet"));
        QCOMPARE(view->signature(view->currentSnapshot()), QStringLiteral("2024-07-01|0|-"));
    }

    // A change the disk did not take stays on screen, and the view says it was not saved; a
    // file that could not be read is said at once. The next good write clears it.
    void storeProblemIsShownInTheView_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("day not saved") << QStringLiteral("day not saved");
        QTest::newRow("goal entry not saved") << QStringLiteral("goal entry not saved");
        QTest::newRow("goals file unreadable") << QStringLiteral("goals file unreadable");
    }

    void storeProblemIsShownInTheView()
    {
        QFETCH(QString, fault);
        DayViewFixture fixture({QStringLiteral("walk")});
        const bool unreadable = fault == QLatin1String("goals file unreadable");
        // The fixture has already written and loaded a good file, so the file is overwritten and
        // the goals store built anew. This has to happen before the view is made, because the view
        // is handed the store object that exists at that moment.
        if (unreadable) {
            QFile file(fixture.folder.filePath(QStringLiteral("goals.json")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{not json");
            file.close();
            fixture.goals = std::make_unique<DailyGoalsStore>(fixture.clock, fixture.folder.path());
        }
        auto view = fixture.view();
        auto* notice = view->findChild<QLabel*>(QStringLiteral("storeProblemNotice"));
        QVERIFY(notice);
        // One step that makes the chosen store write to disk. The day store holds its save back
        // until it is flushed, while logging a goal entry needs no flush. It is run twice below,
        // first failing and then succeeding.
        const auto change = [&fixture, &fault] {
            if (fault == QLatin1String("day not saved")) {
                fixture.add(600, 30);
                fixture.store->flushPendingSave();
            } else {
                fixture.goals->log(fixture.goals->goals().first().id, 1);
            }
        };
        if (unreadable) {
            QVERIFY(!notice->isHidden());
            QVERIFY(notice->text().startsWith(QStringLiteral("goals.json could not be read")));
            return;
        }
        QVERIFY(notice->isHidden());
        {
            // The disk counts as full only while this object lives, so the closing brace ends the
            // fault and the second change can be written.
            NoRoomToWrite full;
            change();
        }
        QVERIFY(!notice->isHidden());
        QVERIFY(notice->text().startsWith(QStringLiteral("Not saved: ")));
        change();
        QVERIFY(notice->isHidden());
    }

    // The fixture's day starts at 04:00, so 02:30 on 2 July still counts as 1 July, and the week
    // strip still begins two days before that, on 29 June.
    void smallHoursBelongToTheDayBefore()
    {
        DayViewFixture fixture;
        fixture.clock.set(DayViewFixture::at(2, 30, QDate(2024, 7, 2)));
        auto view = fixture.view();
        QCOMPARE(view->logicalToday(), DayViewFixture::today);
        QCOMPARE(chipDays(*view).first(), QStringLiteral("2024-06-29"));
    }

    // A day picked by the user survives reloads. Picking today clears that choice instead of
    // pinning 1 July, so when the clock moves to 2 July the next reload moves the selection along.
    void chosenDayStaysUntilTodayIsChosenAgain()
    {
        DayViewFixture fixture;
        auto view = fixture.view();
        view->weekStrip()->onSelect(QStringLiteral("2024-06-29"));
        QVERIFY(view->daySelectedByUser());
        fixture.add(600, 30);
        view->reload();
        QCOMPARE(view->selectedDay(), QStringLiteral("2024-06-29"));
        view->weekStrip()->onSelect(DayViewFixture::today);
        QVERIFY(!view->daySelectedByUser());
        fixture.clock.set(DayViewFixture::at(11, 0, QDate(2024, 7, 2)));
        view->reload();
        QCOMPARE(view->selectedDay(), QStringLiteral("2024-07-02"));
    }

    void perform_data()
    {
        // Blocks today: "done" 08:00 done, "skipped" 09:00 skipped, "running" 10:30 for 60, "later" 14:00 for
        // 600 minutes, focus.
        QTest::addColumn<int>("kind");
        // Names an entry in the table of ids that perform() builds. An empty mark means the target
        // must not be in the store afterwards, and then the start, duration and focus columns are
        // not compared.
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("duration");
        QTest::addColumn<bool>("focus");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("reloads");
        QTest::newRow("toggle ticks off")
            << int(Kind::toggleBlock) << "running" << 1 << "done" << 630 << 60 << false << 4 << 1;
        // The second toggle returns the block to unmarked, and each of the two calls reloads the
        // view once.
        QTest::newRow("toggle twice unticks")
            << int(Kind::toggleBlock) << "running" << 2 << "unmarked" << 630 << 60 << false << 4 << 2;
        QTest::newRow("toggle on a skipped block marks it done")
            << int(Kind::toggleBlock) << "skipped" << 1 << "done" << 540 << 30 << false << 4 << 1;
        QTest::newRow("extend adds ten minutes")
            << int(Kind::extendBlock) << "running" << 1 << "unmarked" << 630 << 70 << false << 4 << 1;
        // The block is already 600 minutes long, so the extension leaves its length alone, yet the
        // view still reloads.
        QTest::newRow("extend stops at ten hours")
            << int(Kind::extendBlock) << "later" << 1 << "unmarked" << 840 << 600 << true << 4 << 1;
        QTest::newRow("focus flips") << int(Kind::toggleBlockFocus) << "later" << 1 << "unmarked" << 840 << 600 << false
                                     << 4 << 1;
        QTest::newRow("focus of an unknown block does not reload")
            << int(Kind::toggleBlockFocus) << "unknown" << 1 << "" << 0 << 0 << false << 4 << 0;
        QTest::newRow("delete") << int(Kind::deleteBlock) << "done" << 1 << "" << 0 << 0 << false << 3 << 1;
        QTest::newRow("skip through the hero")
            << int(Kind::markBlock) << "running" << 1 << "skipped" << 630 << 60 << false << 4 << 1;
        // The clock stands at 11:00, so the start goes from 840 to 660 while the length stays 600.
        QTest::newRow("start next now moves the next block to this minute")
            << int(Kind::startNext) << "later" << 1 << "unmarked" << 660 << 600 << true << 4 << 1;
        QTest::newRow("edit opens the editor without a reload")
            << int(Kind::editBlock) << "running" << 1 << "unmarked" << 630 << 60 << false << 4 << 0;
        // The selected day is today itself, so source and target are the same day and the four
        // blocks must stay as they are.
        QTest::newRow("copy today on today does nothing")
            << int(Kind::copyToday) << "" << 1 << "" << 0 << 0 << false << 4 << 0;
    }
    void perform()
    {
        QFETCH(int, kind);
        QFETCH(QString, target);
        QFETCH(int, repeat);
        DayViewFixture fixture;
        QHash<QString, QUuid> ids;
        ids["done"] = fixture.add(480, 30, "Stand-up", TimeBlock::Mark::done).id;
        ids["skipped"] = fixture.add(540, 30, "Mail", TimeBlock::Mark::skipped).id;
        ids["running"] = fixture.add(630, 60, "Call").id;
        ids["later"] = fixture.add(840, 600, "Write", TimeBlock::Mark::unmarked, DayViewFixture::today, true).id;
        ids["unknown"] = QUuid::createUuid();
        auto view = fixture.view();
        DayAction action;
        action.kind = Kind(kind);
        // An empty target is not in the table and gives a null id, which no block has, so the
        // lookup at the end finds nothing.
        action.id = ids.value(target);
        // Set for each row, whatever its kind. The toggle and extend rows show that those kinds do
        // not take their mark from here: they end as done or unmarked, not skipped.
        action.mark = TimeBlock::Mark::skipped;
        action.rippling = true;
        // Every store change arrives while the view says it is applying the change itself.
        QList<bool> duringChange;
        QObject::connect(
            fixture.store.get(), &DayStore::didChange, [&] { duringChange.append(view->isApplyingLocalChange()); });
        const int before = view->reloadCount();
        for (int time = 0; time < repeat; ++time)
            view->perform(action);
        // Only the difference counts, as the view may have reloaded while it was being built.
        // QTEST compares with the column of that name in the current row.
        QTEST(view->reloadCount() - before, "reloads");
        // This also holds for an empty list, so rows in which the store does not change need no
        // special case. The flag must be down again once perform() has returned.
        QVERIFY(!duringChange.contains(false));
        QVERIFY(!view->isApplyingLocalChange());
        QTEST(int(fixture.store->blocks().size()), "blocks");
        const std::optional<TimeBlock> changed = fixture.find(action.id);
        QFETCH(QString, mark);
        if (mark.isEmpty()) {
            QVERIFY(!changed);
            return;
        }
        QVERIFY(changed);
        QCOMPARE(TimeBlock::rawValue(changed->mark), mark);
        QTEST(changed->start, "start");
        QTEST(changed->duration, "duration");
        QTEST(changed->isFocus, "focus");
    }

    // Each action is checked in a different child view, so a reload that leaves one of them out
    // shows up here. The store starts with two blocks: ticking one gives "1/2 done", and deleting
    // it leaves one row and "1 block" in the header.
    void viewFollowsTheStore()
    {
        DayViewFixture fixture({QStringLiteral("Stretch")});
        const TimeBlock first = fixture.add(900, 30, "Write");
        fixture.add(960, 30, "Read");
        auto view = fixture.view();
        QCOMPARE(view->railView()->rows().size(), 2);
        view->perform(DayAction::toggleBlock(first.id));
        QCOMPARE(view->railView()->rows().first()->dotView()->state(), DaySnapshot::BlockState::done);
        QCOMPARE(view->railView()->countLabel()->text(), QStringLiteral("1/2 done"));
        view->perform(DayAction::deleteBlock(first.id));
        QCOMPARE(view->railView()->rows().size(), 1);
        QCOMPARE(view->headerStrip()->detailLabel()->text(), QStringLiteral("1 Jul · 1 block"));
        view->perform(
            DayAction::logJournal(QStringLiteral("noted"), JournalEntry::Kind::idea, JournalEntry::Source::typed));
        QCOMPARE(view->journalView()->entryRows().size(), 1);
        view->perform(DayAction::logHabit(fixture.goals->goals().first().id, 1));
        QCOMPARE(view->habitsView()->summaryLabel()->text(), QStringLiteral("1 of 1 habits today"));
    }

    // The line must begin with a clock; length and title may be missing. "21:00" alone gives 21 *
    // 60 = 1260 with the fallbacks of 30 minutes and "New block", and "7.30" gives 7 * 60 + 30 =
    // 450.
    void quickAddReadsALeadingClock_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QString>("title");
        QTest::newRow("placeholder") << "21:00 Brush · 15m" << true << 1260 << 15 << "Brush";
        QTest::newRow("hour with pm and hours") << "9pm Read 1h" << true << 1260 << 60 << "Read";
        QTest::newRow("clock alone") << "21:00" << true << 1260 << 30 << "New block";
        QTest::newRow("dotted clock") << "7.30 Walk" << true << 450 << 30 << "Walk";
        QTest::newRow("minutes spelled out") << "10:15 Stretch - 20 min" << true << 615 << 20 << "Stretch";
        QTest::newRow("clock not at the start") << "Read at 9" << false << 0 << 0 << "";
        // An hour out of range rejects the whole line rather than being wrapped round or kept as a
        // title.
        QTest::newRow("impossible clock") << "25:00 Nap" << false << 0 << 0 << "";
    }
    void quickAddReadsALeadingClock()
    {
        QFETCH(QString, line);
        QFETCH(bool, parsed);
        const std::optional<BubbleDayView::QuickAdd> result = BubbleDayView::parseQuickAdd(line);
        QCOMPARE(result.has_value(), parsed);
        if (!parsed)
            return;
        QTEST(result->start, "start");
        QTEST(result->duration, "duration");
        QTEST(result->title, "title");
    }

    // The block goes to the selected day, 2 July, not to the clock's day. Calling onCommit by hand
    // takes the place of a key press, so the test needs no focus or visible window. The field must
    // be empty afterwards, or a second commit would add the same block again.
    void quickAddFromTheRailAddsABlockToTheSelectedDay()
    {
        DayViewFixture fixture;
        auto view = fixture.view();
        view->selectDay(QStringLiteral("2024-07-02"));
        view->railView()->addField()->setText(QStringLiteral("  9pm Read 1h "));
        view->railView()->addField()->onCommit(view->railView()->addField()->text());
        QCOMPARE(view->railView()->addField()->text(), QString());
        QCOMPARE(fixture.store->blocks().size(), 1);
        const TimeBlock added = fixture.store->blocks().first();
        QCOMPARE(added.day, QStringLiteral("2024-07-02"));
        QCOMPARE(added.title, QStringLiteral("Read"));
        QVERIFY(added.isFocus);
        QCOMPARE(view->railView()->rows().size(), 1);
    }

    void carryIntoTomorrowGoesAfterTheLastLogicalBlock_data()
    {
        // A flat list of pairs, start then duration, for the blocks that tomorrow already holds.
        QTest::addColumn<QList<int>>("tomorrow");
        QTest::addColumn<int>("start");
        QTest::newRow("empty tomorrow starts at nine") << QList<int> {} << 540;
        // The last block ends at 1370 + 30 = 1400, which is past the latest allowed start, so the
        // carried block gets 1380, 23:00.
        QTest::newRow("late evening block caps at eleven") << QList<int> {540, 60, 1370, 30} << 1380;
        // The day starts at 04:00, so a block at 01:00 comes after the one at 20:00. It ends at 60
        // + 30 = 90, and the carried block follows 15 minutes later at 105.
        QTest::newRow("a block after midnight is the last") << QList<int> {60, 30, 1200, 60} << 105;
    }
    void carryIntoTomorrowGoesAfterTheLastLogicalBlock()
    {
        QFETCH(QList<int>, tomorrow);
        DayViewFixture fixture;
        for (qsizetype index = 0; index < tomorrow.size(); index += 2)
            fixture.add(tomorrow[index], tomorrow[index + 1], "Old", TimeBlock::Mark::unmarked, "2024-07-02");
        auto view = fixture.view();
        view->perform(DayAction::carryIntoTomorrow(QStringLiteral("  Call the bank ")));
        // Blocks come back from the whole store here, not from one day, and the one just added is
        // taken from the end of that list.
        const TimeBlock carried = fixture.store->blocks().last();
        QCOMPARE(carried.day, QStringLiteral("2024-07-02"));
        QCOMPARE(carried.title, QStringLiteral("Call the bank"));
        QCOMPARE(carried.duration, 30);
        QTEST(carried.start, "start");
        // The carried block lands on tomorrow, but the note about it is filed under today at the
        // current minute, 660.
        const QList<JournalEntry> lines = fixture.store->journal(DayViewFixture::today);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().text, QStringLiteral("Carried into tomorrow: Call the bank"));
        QCOMPARE(lines.first().kind, JournalEntry::Kind::idea);
        QCOMPARE(lines.first().minute, 660);
    }

    // The block runs from 10:30 to 11:30, so it covers 11:00 and the line written today is tied to
    // it. A line written on another day has no current minute to use: it is filed at 1320, 22:00,
    // without a block. Text of only spaces and line breaks adds nothing and does not reload.
    void journalLinesLinkTheRunningBlockOnlyToday()
    {
        DayViewFixture fixture;
        const TimeBlock running = fixture.add(630, 60, "Call");
        auto view = fixture.view();
        view->perform(
            DayAction::logJournal(QStringLiteral("went well"), JournalEntry::Kind::win, JournalEntry::Source::spoken));
        view->selectDay(QStringLiteral("2024-06-30"));
        view->perform(
            DayAction::logJournal(QStringLiteral("late note"), JournalEntry::Kind::note, JournalEntry::Source::typed));
        const int before = view->reloadCount();
        view->perform(
            DayAction::logJournal(QStringLiteral("  \n "), JournalEntry::Kind::note, JournalEntry::Source::typed));
        QCOMPARE(view->reloadCount(), before);
        const JournalEntry today = fixture.store->journal(DayViewFixture::today).first();
        QCOMPARE(today.blockID, std::optional<QUuid>(running.id));
        QCOMPARE(today.blockTitle, QStringLiteral("Call"));
        QCOMPARE(today.minute, 660);
        QCOMPARE(today.source, JournalEntry::Source::spoken);
        const JournalEntry yesterday = fixture.store->journal(QStringLiteral("2024-06-30")).first();
        QCOMPARE(yesterday.minute, 1320);
        QCOMPARE(yesterday.blockID, std::nullopt);
    }

    // Writing a blank line and skipping both close the card without a journal line. What matters
    // is that the block is marked as handled, or the card would return on the next reload.
    void betweenBlocksCardGoesAwayOnceAnswered_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("a blank line still counts as answered") << int(Kind::logInterstitial) << "  " << 0;
        QTest::newRow("a line is filed under the block") << int(Kind::logInterstitial) << "done" << 1;
        QTest::newRow("skipped") << int(Kind::skipInterstitial) << "" << 0;
    }
    void betweenBlocksCardGoesAwayOnceAnswered()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        DayViewFixture fixture;
        // Ended at 10:30 and still unmarked, with nothing running at 11:00, so the card asks about
        // this block.
        const TimeBlock ended = fixture.add(600, 30, "Mail");
        auto view = fixture.view();
        QCOMPARE(view->interstitialBlock(view->currentSnapshot())->id, ended.id);
        QVERIFY(!view->journalView()->interstitialCard()->isHidden());
        DayAction action = DayAction::logInterstitial(text, JournalEntry::Source::typed);
        // The action is built as a log action and then given the row's kind, so the skip row also
        // carries a text and a source, and these must not turn into a journal line.
        action.kind = Kind(kind);
        view->perform(action);
        QVERIFY(fixture.store->isInterstitialHandled(ended.id));
        QVERIFY(view->journalView()->interstitialCard()->isHidden());
        const QList<JournalEntry> lines = fixture.store->journal(DayViewFixture::today);
        QTEST(int(lines.size()), "lines");
        if (!lines.isEmpty())
            QCOMPARE(lines.first().blockID, std::optional<QUuid>(ended.id));
    }

    // Five planner rows go in and three blocks come out. Rows are dropped when the start cannot be
    // read or the title is blank; the others are trimmed and given a usable length.
    void savePlanKeepsOnlyReadableRows()
    {
        DayViewFixture fixture;
        const TimeBlock kept = fixture.add(540, 30, "Old");
        auto view = fixture.view();
        view->openPlanner();
        QVERIFY(view->isPlanning());
        QList<DayPlanOverlayView::Row> rows(5);
        // "1:30" is read as hours and minutes, 90 in all. The last field is unset, and the saved
        // block is a focus block although the stored one was not.
        rows[0] = {QUuid::createUuid(), kept.id, TimeBlock::Mark::done, "9:00", "Write", "1:30", false, std::nullopt};
        // Points at the same block as the row above. Only the first row may keep that id, so this
        // one has to become a block of its own. Its empty length falls back to 30 minutes.
        rows[1] = {QUuid::createUuid(), kept.id, TimeBlock::Mark::unmarked, "10:30", "Copy", "", false, true};
        rows[2] = {QUuid::createUuid(), std::nullopt, TimeBlock::Mark::unmarked, "later", "Lunch", "45", false, {}};
        rows[3] = {QUuid::createUuid(), std::nullopt, TimeBlock::Mark::unmarked, "12:00", "   ", "45", false, {}};
        // A length of 2 is raised to 5 minutes, and the spaces around the title are removed.
        rows[4] = {QUuid::createUuid(), std::nullopt, TimeBlock::Mark::unmarked, "13:00", " Gym ", "2", true, {}};
        view->savePlan(rows);
        QVERIFY(!view->isPlanning());
        QVERIFY(view->planOverlay()->isHidden());
        const QList<TimeBlock> blocks = fixture.store->blocks(DayViewFixture::today);
        QCOMPARE(blocks.size(), 3);
        QCOMPARE(blocks[0].id, kept.id);
        QCOMPARE(blocks[0].duration, 90);
        QCOMPARE(blocks[0].mark, TimeBlock::Mark::done);
        QVERIFY(blocks[0].isFocus);
        QVERIFY(blocks[1].id != kept.id);
        QCOMPARE(blocks[1].duration, 30);
        QVERIFY(blocks[1].isFocus);
        QCOMPARE(blocks[2].title, QStringLiteral("Gym"));
        QCOMPARE(blocks[2].duration, 5);
        for (const TimeBlock& block : blocks)
            QVERIFY(!block.title.isEmpty());
    }

    void savingABlockEditPushesLaterBlocksOnlyWhenItGrewInPlace()
    {
        DayViewFixture fixture;
        const TimeBlock edited = fixture.add(780, 30, "Write");
        const TimeBlock after = fixture.add(810, 30, "Read");
        auto view = fixture.view();
        view->openBlockEditor(edited.id);
        QVERIFY(!view->blockEditor()->isHidden());
        // Same start, 20 minutes longer: the later block is pushed by the growth, from 810 to 830.
        view->saveBlockEdit({edited.id, 780, 50, "Write", false});
        QVERIFY(view->blockEditor()->isHidden());
        QCOMPARE(fixture.find(after.id)->start, 830);
        // Here the start changes as well, so nothing is pushed, even though 800 + 90 = 890 now
        // reaches past the later block's start at 830.
        view->saveBlockEdit({edited.id, 800, 90, "Write", false});
        QCOMPARE(fixture.find(after.id)->start, 830);
        // A blank title rejects the whole edit, not just the title: the start stays at 800 and the
        // focus flag stays off.
        view->saveBlockEdit({edited.id, 700, 20, "   ", true});
        QCOMPARE(fixture.find(edited.id)->start, 800);
        QCOMPARE(fixture.find(edited.id)->isFocus, false);
    }

    // The block already on 3 July is replaced, not added to. Length and focus are copied, but the
    // done mark is not, since the copied work has yet to happen.
    void copyTodayReplacesTheDayWithUnmarkedCopies()
    {
        DayViewFixture fixture;
        fixture.add(540, 45, "Write", TimeBlock::Mark::done, DayViewFixture::today, true);
        fixture.add(600, 30, "Old", TimeBlock::Mark::unmarked, "2024-07-03");
        auto view = fixture.view();
        view->selectDay(QStringLiteral("2024-07-03"));
        view->perform(DayAction::plain(Kind::copyToday));
        const QList<TimeBlock> copied = fixture.store->blocks(QStringLiteral("2024-07-03"));
        QCOMPARE(copied.size(), 1);
        QCOMPARE(copied.first().title, QStringLiteral("Write"));
        QCOMPARE(copied.first().mark, TimeBlock::Mark::unmarked);
        QVERIFY(copied.first().isFocus);
        QCOMPARE(copied.first().duration, 45);
    }

    // Opening the prompt only selects the pending day; skipping it moves the watermark up to that
    // day and hides the button. The pending day is copied before the clicks because it is the
    // value the watermark is compared with afterwards.
    void checkInPromptOpensOrDismissesTheDay()
    {
        DayViewFixture fixture({QStringLiteral("Stretch")});
        auto view = fixture.view(800, 700);
        const std::optional<QString> pending = fixture.goals->pendingCheckInDay();
        QVERIFY(pending);
        QVERIFY(!view->habitsView()->checkInOpen()->isHidden());
        view->habitsView()->checkInOpen()->click();
        QCOMPARE(view->selectedDay(), *pending);
        view->habitsView()->checkInSkip()->click();
        QCOMPARE(fixture.goals->checkInWatermark(), pending);
        QVERIFY(view->habitsView()->checkInSkip()->isHidden());
        // An older day never lowers the mark.
        view->perform(DayAction::dismissCheckIn(QStringLiteral("2000-01-01")));
        QCOMPARE(fixture.goals->checkInWatermark(), pending);
    }

    // The count goes from 1 to 0 and the second minus leaves it at 0, so it never becomes
    // negative. Opening the habit settings is not done by the view itself but passed on to its
    // callback.
    void habitClickLogsOnTheSelectedDay()
    {
        DayViewFixture fixture({QStringLiteral("Stretch")});
        auto view = fixture.view();
        const QUuid goal = fixture.goals->goals().first().id;
        view->perform(DayAction::logHabit(goal, 1));
        QCOMPARE(fixture.goals->habitRows(DayViewFixture::today, 14).first().count, 1);
        view->perform(DayAction::logHabit(goal, -1));
        view->perform(DayAction::logHabit(goal, -1));
        QCOMPARE(fixture.goals->habitRows(DayViewFixture::today, 14).first().count, 0);
        int settings = 0;
        view->onRequestSettings = [&] { ++settings; };
        view->perform(DayAction::plain(Kind::openHabitSettings));
        QCOMPARE(settings, 1);
    }

    void tickReloadsOnlyWhenTheSignatureChanges()
    {
        DayViewFixture fixture;
        // Starts at 662, 11:02, two minutes after the fixture's clock.
        const TimeBlock upcoming = fixture.add(662, 30, "Write");
        auto view = fixture.view();
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY(view->isTicking());
        const int reloads = view->reloadCount();
        // The clock moves before the queue, because the queued ticks read the clock when they run.
        // In the other order they would still see the old time.
        fixture.clock.advance(60);
        fixture.queue.advance(60);
        // 11:01: nothing changed state, so the ticks only moved the clocks.
        QCOMPARE(view->reloadCount(), reloads);
        QCOMPARE(view->heroCard()->borderFlashes(), 0);
        // Second by second from 11:01 to 11:02:01, so one tick falls on the start of the block and
        // another follows it. Exactly one reload and one flash show that the later tick did not
        // repeat the change.
        for (int second = 0; second < 61; ++second) {
            fixture.clock.advance(1);
            fixture.queue.advance(1);
        }
        // 11:02:01: the block started running, once.
        QCOMPARE(view->reloadCount(), reloads + 1);
        QCOMPARE(view->heroCard()->borderFlashes(), 1);
        QCOMPARE(view->heroCard()->stateLabel()->text(), QStringLiteral("NOW"));
        QCOMPARE(view->railView()->pendingScrollTo, std::nullopt);
        QCOMPARE(view->currentSnapshot().actives().first().id, upcoming.id);
    }

    // The block is already running when the view first looks, so there is no change of state to
    // announce, not even on a further reload.
    void blockRunningAtCreationDoesNotFlash()
    {
        DayViewFixture fixture;
        fixture.add(630, 60, "Call");
        auto view = fixture.view();
        view->reload();
        QCOMPARE(view->heroCard()->borderFlashes(), 0);
    }

    void clockRunsOnlyWhileTheViewCanBeSeen()
    {
        DayViewFixture fixture;
        QWidget panel;
        // The panel owns this view and is declared after the fixture, so the view is deleted while
        // the stores still exist.
        auto* view = new BubbleDayView(*fixture.store, *fixture.goals, fixture.clock, fixture.queue, &panel);
        view->resize(700, 600);
        QVERIFY(!view->isTicking());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(view->isTicking());
        panel.hide();
        QVERIFY(!view->isTicking());
        const int reloads = view->reloadCount();
        panel.show();
        QVERIFY(view->isTicking());
        // Time may have passed while the panel was hidden, so showing it again reloads once to
        // catch up.
        QCOMPARE(view->reloadCount(), reloads + 1);
        view->hide();
        QVERIFY(!view->isTicking());
    }

    // The rows sit on both sides of the limits. At 619 the rail fills the width as the only pane;
    // at 620 it shares it. The rail takes 341 of 620 but only 344 of 800, so it has an upper
    // limit. A height of 459 makes the hero compact, and habits are collapsed up to 559 and open
    // from 560.
    void layoutFollowsTheSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<int>("rail");
        QTest::addColumn<bool>("compactHero");
        QTest::addColumn<bool>("collapsedHabits");
        QTest::newRow("narrow shows one pane") << 619 << 700 << true << 619 << false << false;
        QTest::newRow("wide splits the panes") << 620 << 700 << false << 341 << false << false;
        QTest::newRow("the rail stops growing") << 800 << 700 << false << 344 << false << false;
        QTest::newRow("short tab") << 800 << 459 << false << 344 << true << true;
        QTest::newRow("habits collapse below 560") << 800 << 559 << false << 344 << false << true;
        QTest::newRow("habits open from 560") << 800 << 560 << false << 344 << false << false;
    }
    void layoutFollowsTheSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, narrow);
        DayViewFixture fixture({QStringLiteral("Stretch")});
        auto view = fixture.view(width, height);
        // isVisible() is true only when the parents are shown too, so the window has to be on
        // screen before the panes are checked.
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QCOMPARE(view->paneSwitch()->isVisible(), narrow);
        QCOMPARE(view->journalView()->isVisible(), !narrow);
        QTEST(view->railView()->width(), "rail");
        // The compact hero is recognised by its exact height of 118.
        QTEST(view->heroCard()->height() == 118, "compactHero");
        QTEST(view->habitsView()->isCollapsed(), "collapsedHabits");
        QCOMPARE(view->habitsView()->height(), view->habitsView()->preferredHeight());
        // QRect::bottom() is one less than the real edge, so adding 1 shows that the habits strip
        // ends exactly at the bottom of the view.
        QCOMPARE(view->habitsView()->geometry().bottom() + 1, height);
        if (narrow) {
            view->paneSwitch()->onSelect(1);
            QVERIFY(view->journalView()->isVisible());
            QVERIFY(!view->railView()->isVisible());
        }
    }

    // The blocks start between 10:00 and 10:40 and last two hours each, so all five are running at
    // 11:00. Two get a strip and the other three are counted in the label.
    void heroBudgetFollowsTheHeight()
    {
        DayViewFixture fixture;
        fixture.add(600, 120, "One");
        fixture.add(610, 120, "Two");
        fixture.add(620, 120, "Three");
        fixture.add(630, 120, "Four");
        fixture.add(640, 120, "Five");
        auto view = fixture.view(800, 400);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // 400 × 0.42 = 168, compact: two strips and "+3 more running".
        QCOMPARE(view->heroCard()->strips().size(), 2);
        QCOMPARE(view->heroCard()->overflowLabel()->text(), QStringLiteral("+3 more running"));
    }

    void expandedHabitsStayOpenInAShortTab()
    {
        DayViewFixture fixture({QStringLiteral("Stretch"), QStringLiteral("Read")});
        auto view = fixture.view(800, 500);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY(view->habitsView()->isCollapsed());
        // A height of 500 is below the 560 limit, so the strip starts collapsed. The click lands 5
        // pixels above its lower edge and opens it.
        QTest::mouseClick(view->habitsView(), Qt::LeftButton, {}, QPoint(200, view->habitsView()->height() - 5));
        QVERIFY(!view->habitsView()->isCollapsed());
        QCOMPARE(view->habitsView()->height(), view->habitsView()->preferredHeight());
        // Still under 560, so the size alone would collapse the strip again. Having been opened by
        // hand has to win over the resize.
        view->resize(800, 520);
        QVERIFY(!view->habitsView()->isCollapsed());
    }

    // Blank speech must not open the planner. Real speech opens it and adds rows marked as spoken.
    // Speech for the journal is trimmed and put into the input field.
    void planDictationOpensThePlannerFirst()
    {
        DayViewFixture fixture;
        auto view = fixture.view();
        view->deliverVoiceTranscript(QStringLiteral("   "), DayVoiceTarget::plan);
        QVERIFY(view->planOverlay()->isHidden());
        view->deliverVoiceTranscript(QStringLiteral("write at 2pm for an hour"), DayVoiceTarget::plan);
        QVERIFY(!view->planOverlay()->isHidden());
        QVERIFY(view->isPlanning());
        QVERIFY(!view->planOverlay()->rows().isEmpty());
        QVERIFY(view->planOverlay()->rows().last().fromSpeech);
        view->deliverVoiceTranscript(QStringLiteral(" a line "), DayVoiceTarget::journal);
        QCOMPARE(view->journalView()->inputField()->text(), QStringLiteral("a line"));
    }

    // Setting a new target has to switch the previous microphone off, and an empty target switches
    // off the one still lit. The clicks at the end go the other way: each button asks through the
    // callback for its own target, in click order.
    void listeningTargetLightsOneMic()
    {
        DayViewFixture fixture;
        auto view = fixture.view();
        QList<DayVoiceTarget> requested;
        view->onRequestVoice = [&](DayVoiceTarget target) { requested.append(target); };
        view->setVoiceListening(DayVoiceTarget::journal);
        QVERIFY(view->journalView()->logMic()->isListening());
        QVERIFY(!view->planOverlay()->micButton()->isListening());
        view->setVoiceListening(DayVoiceTarget::plan);
        QVERIFY(!view->journalView()->logMic()->isListening());
        QVERIFY(view->planOverlay()->micButton()->isListening());
        view->setVoiceListening(std::nullopt);
        QVERIFY(!view->planOverlay()->micButton()->isListening());
        view->journalView()->logMic()->click();
        view->planOverlay()->micButton()->click();
        QCOMPARE(requested, QList<DayVoiceTarget>({DayVoiceTarget::journal, DayVoiceTarget::plan}));
    }
};

// The views are widgets, so this main creates a full application, unlike a test that only reads
// plain values.
QTEST_MAIN(TestBubbleDayView)
#include "TestBubbleDayView.moc"
