/*
 * Exercises the list of a day's blocks, from the whole rail down to a single row. Cases put blocks
 * into a fixture with a settable clock, take a snapshot of a day and configure the view from it;
 * what the user does comes back out as DayAction values through onAction, which the cases collect
 * and compare. Time passes only when a case moves the clock and hands over a new snapshot. No view
 * is shown, so visibility is checked with isHidden, since isVisible would be false throughout.
 */
#include "DayViewFixture.h"

#include "UI/Day/DayBlockRow.h"
#include "UI/Day/DayBlocksRailView.h"
#include "UI/Day/DayNowLineView.h"
#include "UI/Day/DayRailEmptyView.h"
#include "UI/Kit/DayButton.h"
#include "UI/Kit/DayTextField.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

namespace {

// Separators are left out, so the expected lists hold just the entries a user can pick. Positions
// in the result can therefore differ from those in menu.actions().
QStringList titles(const QMenu& menu)
{
    QStringList found;
    for (const QAction* item : menu.actions())
        if (!item->isSeparator())
            found.append(item->text());
    return found;
}

// What a widget receives for a double-click: press, release, double-click, release.
void sendDoubleClick(QWidget& widget, const QPoint& point)
{
    QTest::mousePress(&widget, Qt::LeftButton, {}, point);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, point);
    // Built by hand because the event needs both the local point, which decides what part of the
    // widget was hit, and the matching global one. sendEvent delivers it at once, so it is handled
    // before the release that follows.
    QMouseEvent second(
        QEvent::MouseButtonDblClick, point, widget.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &second);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, point);
}

} // namespace

// Each case makes its own fixture and views on the stack, so neither blocks nor clock settings
// carry over from one case or data row to the next.
class TestDayBlocksRail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The index is the number of rows above the line. At 11:00, which is 660, a block at 540 is
    // above and one at 840 below, giving 1. With 540 and 600 both are above, giving 2, one past
    // the last row. An index of -1 stands for no line at all.
    void nowLineStandsBeforeTheFirstBlockNotYetStarted_data()
    {
        QTest::addColumn<QList<int>>("starts");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("time");
        QTest::newRow("between a done and a later block")
            << QList<int> {540, 840} << QTime(11, 0) << "2024-07-01" << 1 << "11:00";
        QTest::newRow("after the last block") << QList<int> {540, 600} << QTime(11, 0) << "2024-07-01" << 2 << "11:00";
        // The 01:00 block belongs to the end of this day, so the order is 20:00, then 01:00. At
        // 23:00 the line falls between them, at 1; counting 60 as early morning would put both
        // blocks above it and give 2.
        QTest::newRow("a block after midnight counts as late")
            << QList<int> {60, 1200} << QTime(23, 0) << "2024-07-01" << 1 << "23:00";
        QTest::newRow("hidden on another day") << QList<int> {540} << QTime(11, 0) << "2024-07-02" << -1 << "";
    }
    void nowLineStandsBeforeTheFirstBlockNotYetStarted()
    {
        QFETCH(QList<int>, starts);
        QFETCH(QTime, now);
        QFETCH(QString, day);
        QFETCH(int, index);
        DayViewFixture fixture;
        fixture.clock.set(DayViewFixture::at(now.hour(), now.minute()));
        for (const int start : starts)
            fixture.add(start, 30, "Task", TimeBlock::Mark::unmarked, day);
        DayBlocksRailView rail;
        rail.resize(340, 500);
        const DaySnapshot snapshot = fixture.snapshot(day);
        rail.configure(snapshot, QStringLiteral("Today"), false);
        QCOMPARE(rail.nowLineIndex().value_or(-1), index);
        // The index and the widget's visibility are separate outputs and have to agree: a day
        // other than today has no index and a hidden line.
        QCOMPARE(!rail.nowLine()->isHidden(), index >= 0);
        // A hidden line has no time or position worth checking, so that row ends here.
        if (index < 0)
            return;
        QTEST(rail.nowLine()->timeLabel()->text(), "time");
        // The line sits in its slot of the list: under the row before it, over the row after it.
        if (index > 0)
            QCOMPARE(rail.nowLine()->y(), rail.rows()[index - 1]->geometry().bottom() + 1);
        // QRect::bottom is y + height - 1, the last pixel inside, so the next widget starts at one
        // more. When the index equals the number of rows there is nothing below the line to
        // compare.
        if (index < rail.rows().size())
            QCOMPARE(rail.rows()[index]->y(), rail.nowLine()->geometry().bottom() + 1);
    }

    // Today's label sets finished blocks against the total, as in "2/5 done"; for another day it
    // gives just the number planned.
    void countsAndLabels_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("count");
        QTest::newRow("today") << "2024-07-01" << 5 << 2 << "2/5 done";
        QTest::newRow("tomorrow, one block") << "2024-07-02" << 1 << 0 << "1 planned";
        QTest::newRow("tomorrow, three") << "2024-07-02" << 3 << 0 << "3 planned";
    }
    void countsAndLabels()
    {
        QFETCH(QString, day);
        QFETCH(int, blocks);
        QFETCH(int, done);
        DayViewFixture fixture;
        // Starts are 40 minutes apart and blocks last 30, so they never overlap: five run from 900
        // to 1090. The first `done` of them are marked done.
        for (int index = 0; index < blocks; ++index)
            fixture.add(
                900 + 40 * index, 30, "Task", index < done ? TimeBlock::Mark::done : TimeBlock::Mark::unmarked, day);
        DayBlocksRailView rail;
        rail.configure(fixture.snapshot(day), GoalDay::label(day, DayViewFixture::today), false);
        QTEST(rail.countLabel()->text(), "count");
        QCOMPARE(rail.rows().size(), blocks);
        QVERIFY(rail.emptyView()->isHidden());
    }

    void emptyDayInvitesPlanning_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("canCopy");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("button");
        QTest::newRow("yesterday") << "2024-06-30" << true
                                   << "Nothing was planned for yesterday. You can still write it down after the fact."
                                   << "Fill it in";
        QTest::newRow("today") << "2024-07-01" << false
                               << "Today is still open. Divide it into blocks and the panel will keep pace with them."
                               << "Plan the day";
    }
    void emptyDayInvitesPlanning()
    {
        QFETCH(QString, day);
        QFETCH(bool, canCopy);
        DayViewFixture fixture;
        DayBlocksRailView rail;
        // The fixture has no blocks, which is what brings up the empty view. Its wording depends
        // on the day, while the last argument alone decides whether the copy button is offered.
        rail.configure(fixture.snapshot(day), GoalDay::label(day, DayViewFixture::today), canCopy);
        QVERIFY(!rail.emptyView()->isHidden());
        QTEST(rail.emptyView()->message()->text(), "message");
        QTEST(rail.emptyView()->planButton()->text(), "button");
        QCOMPARE(!rail.emptyView()->copyButton()->isHidden(), canCopy);
        QList<DayAction> sent;
        rail.onAction = [&](const DayAction& action) { sent.append(action); };
        rail.emptyView()->planButton()->click();
        // Clicked in the today row as well, where the button is hidden; click() still sends its
        // action there. The order of the two clicks is what makes first() the planner action and
        // last() the copy.
        rail.emptyView()->copyButton()->click();
        QCOMPARE(sent.first(), DayAction::plain(DayAction::Kind::openPlanner));
        QCOMPARE(sent.last(), DayAction::plain(DayAction::Kind::copyToday));
    }

    // The horizontal position picks the target: x = 30 is on the time, x = 120 on the name. A
    // click on the name toggles at once without waiting for a possible second one, so a
    // double-click there toggles twice and leaves the block as it was. On the time, only the
    // double-click event does anything.
    void clicksOnARow_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QList<int>>("sent");
        const int toggle = int(DayAction::Kind::toggleBlock);
        const int edit = int(DayAction::Kind::editBlock);
        QTest::newRow("a click on the time does nothing") << QPoint(30, 10) << false << QList<int> {};
        QTest::newRow("a double-click on the time edits") << QPoint(30, 10) << true << QList<int> {edit};
        QTest::newRow("a click on the name ticks it off") << QPoint(120, 10) << false << QList<int> {toggle};
        QTest::newRow("a double-click on the name ticks it off and back")
            << QPoint(120, 10) << true << QList<int> {toggle, toggle};
    }
    void clicksOnARow()
    {
        QFETCH(QPoint, point);
        QFETCH(bool, doubleClick);
        DayViewFixture fixture;
        const TimeBlock block = fixture.add(900, 30, "Write");
        DayBlockRow row;
        row.resize(300, DayBlockRow::restingHeight);
        const DaySnapshot snapshot = fixture.snapshot();
        row.configure(block, snapshot.state(block), snapshot);
        QList<int> sent;
        row.onAction = [&](const DayAction& action) {
            // A failing QCOMPARE returns from the lambda only, so the action is not recorded and
            // the case still runs on, already marked as failed.
            QCOMPARE(action.id, block.id);
            sent.append(int(action.kind));
        };
        if (doubleClick) {
            sendDoubleClick(row, point);
        } else {
            QTest::mouseClick(&row, Qt::LeftButton, {}, point);
        }
        QTEST(sent, "sent");
    }

    void contextMenuOffersTheBlocksActions_data()
    {
        QTest::addColumn<bool>("focus");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("plain block") << false << false
                                     << QStringList {"Mark done", "Skip", "+10 min", "Edit…", "Make it a focus block",
                                            "Open in planner", "Delete"};
        QTest::newRow("focus block with Alt held") << true << true
                                                   << QStringList {"Mark done", "Skip", "+10 min, leave the rest",
                                                          "Edit…", "Not a focus block", "Open in planner", "Delete"};
    }
    void contextMenuOffersTheBlocksActions()
    {
        QFETCH(bool, focus);
        QFETCH(bool, alt);
        DayViewFixture fixture;
        const TimeBlock block = fixture.add(900, 30, "Task", TimeBlock::Mark::unmarked, DayViewFixture::today, focus);
        DayBlockRow row;
        // A row that has not been given a block has nothing to act on, so it returns a null menu
        // and callers have to check for that.
        QVERIFY(!row.contextMenu({}));
        row.configure(block, DaySnapshot::BlockState::upcoming, fixture.snapshot());
        // The modifiers are read when the menu is built: they choose the wording of the +10 entry
        // and, with it, what the entry will do.
        const std::unique_ptr<QMenu> menu = row.contextMenu(alt ? Qt::AltModifier : Qt::NoModifier);
        QTEST(titles(*menu), "items");
        QList<DayAction> sent;
        // Set after the menu exists, so the entries have to look up onAction when triggered, not
        // copy it while the menu is being built.
        row.onAction = [&](const DayAction& action) { sent.append(action); };
        // Index 2 is the +10 entry. actions() counts separators too, so one placed among the first
        // three entries would shift it.
        menu->actions()[2]->trigger();
        // The flag is the opposite of Alt: true moves the later blocks along, false matches "leave
        // the rest".
        QCOMPARE(sent, QList<DayAction>({DayAction::extendBlock(block.id, !alt)}));
    }

    void runningRowShowsItsCountdown()
    {
        DayViewFixture fixture;
        // Five minutes into a block that runs from 660 to 690, 11:00 to 11:30: 05:00 has passed
        // and 25:00 remains.
        fixture.clock.set(DayViewFixture::at(11, 5));
        const TimeBlock block = fixture.add(660, 30, "Write");
        DayBlocksRailView rail;
        rail.resize(340, 500);
        rail.configure(fixture.snapshot(), QStringLiteral("Today"), false);
        DayBlockRow* row = rail.rows().first();
        QVERIFY(row->showsRunningCard());
        QCOMPARE(row->height(), DayBlockRow::runningHeight);
        QCOMPARE(row->runningLabel()->text(), QStringLiteral("running\n05:00"));
        QCOMPARE(row->runningCountdown()->text(), QStringLiteral("25:00"));
        fixture.clock.advance(61);
        // A tick updates the existing rows in place; the row pointer taken before it is used again
        // below, so replacing the rows here would leave it dangling. 25:00 is 1500 seconds, less
        // 61 is 1439, shown as 23:59.
        rail.tick(fixture.snapshot());
        QCOMPARE(row->runningCountdown()->text(), QStringLiteral("23:59"));
        QCOMPARE(row->blockID(), std::optional<QUuid>(block.id));
    }

    void quickAddSendsTrimmedText()
    {
        DayBlocksRailView rail;
        QList<DayAction> sent;
        rail.onAction = [&](const DayAction& action) { sent.append(action); };
        rail.addField()->setText(QStringLiteral("   "));
        rail.addField()->onCommit(rail.addField()->text());
        // Text of spaces is neither sent nor cleared. The field empties only after something was
        // really added, and the single action in the final comparison covers both commits.
        QCOMPARE(rail.addField()->text(), QStringLiteral("   "));
        rail.addField()->setText(QStringLiteral(" 9:00 Walk "));
        rail.addField()->onCommit(rail.addField()->text());
        QCOMPARE(rail.addField()->text(), QString());
        QCOMPARE(sent, QList<DayAction>({DayAction::quickAddBlock(QStringLiteral("9:00 Walk"))}));
    }
};

QTEST_MAIN(TestDayBlocksRail)
#include "TestDayBlocksRail.moc"
