/*
 * Exercises the habits strip at three levels: the strip with its summary and height, one habit's
 * row, and the row of cells inside it. Cases build their habits with one helper that varies only
 * the last cell and the streak, since the last cell drives the summary, the tooltip and logging.
 * The views take data through configure and report clicks as DayAction values through onAction.
 * Heights, widths and colours are compared exactly, so a change of layout or theme rule shows up
 * here.
 */
#include "DayViewFixture.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayHabitCellsView.h"
#include "UI/Day/DayHabitRowView.h"
#include "UI/Day/DayHabitsStripView.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayButton.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>

namespace {

using Cell = DayHabitRow::Cell;

// Makes fourteen cells, thirteen missed ones followed by the given one. The count agrees with that
// last cell: 1 of a target of 1 when it is met, otherwise 0.
DayHabitRow habit(Cell last, int streak = 0)
{
    DayHabitRow row;
    row.id = QUuid::createUuid();
    row.name = QStringLiteral("Stretch");
    row.cells = QList<Cell>(13, Cell::missed);
    row.cells.append(last);
    row.streak = streak;
    row.count = last == Cell::met ? 1 : 0;
    row.target = 1;
    row.cadence = QStringLiteral("Every day");
    return row;
}

} // namespace

class TestDayHabitsStrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Habits whose last cell is off are not due and drop out of the summary, but their rows still
    // take up height: three rows with one off read "2 of 2" and need 105. One to three rows come
    // to 42 + 21 per row; an empty strip needs 44.
    void summaryCountsTheHabitsDue_data()
    {
        QTest::addColumn<QList<int>>("last");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("expandedHeight");
        QTest::newRow("no goals") << QList<int> {} << "No habits today" << 44;
        QTest::newRow("all off") << QList<int> {int(Cell::off), int(Cell::off)} << "No habits today" << 84;
        QTest::newRow("two met, one off")
            << QList<int> {int(Cell::met), int(Cell::met), int(Cell::off)} << "2 of 2 habits today" << 105;
        QTest::newRow("one started") << QList<int> {int(Cell::started)} << "0 of 1 habits today" << 63;
    }
    void summaryCountsTheHabitsDue()
    {
        QFETCH(QList<int>, last);
        QList<DayHabitRow> rows;
        for (const int cell : last)
            rows.append(habit(Cell(cell)));
        DayHabitsStripView strip;
        strip.configure(rows, QStringLiteral("today"), std::nullopt);
        QTEST(strip.summaryLabel()->text(), "summary");
        QTEST(strip.preferredHeight(), "expandedHeight");
        strip.setCollapsed(true);
        // Collapsed, the strip is 30 high however many rows it holds, and the summary stays
        // visible while the header goes.
        QCOMPARE(strip.preferredHeight(), 30);
        QVERIFY(strip.headerLabel()->isHidden());
        QVERIFY(!strip.summaryLabel()->isHidden());
        // Configuring again leaves the strip collapsed. The check-in prompt adds another 30, so it
        // shows even in the collapsed strip.
        strip.configure(rows, QStringLiteral("today"), DayHabitsStripView::CheckIn {"2024-06-30", "yesterday"});
        QCOMPARE(strip.preferredHeight(), 60);
        QCOMPARE(strip.checkInLabel()->text(), QStringLiteral("Nothing logged yesterday"));
    }

    void collapsedStripOpensForGoodOnAClick()
    {
        DayHabitsStripView strip;
        strip.resize(400, 30);
        strip.configure({habit(Cell::met)}, QStringLiteral("today"), std::nullopt);
        strip.setCollapsed(true);
        QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(200, 10));
        QVERIFY(!strip.isCollapsed());
        // Records that the user opened the strip, which is kept apart from merely not being
        // collapsed.
        QVERIFY(strip.expandedByUser());
        QVERIFY(!strip.rows().first()->isHidden());
    }

    // The clickable area reaches exactly ten points in from the right edge of the cells: 10 still
    // logs, 11 does not. Alt turns the step of +1 into -1.
    void lastCellLogs_data()
    {
        QTest::addColumn<int>("fromRight");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QList<int>>("deltas");
        QTest::newRow("inside the last cell") << 3 << Qt::KeyboardModifiers() << QList<int> {1};
        QTest::newRow("ten points from the edge") << 10 << Qt::KeyboardModifiers() << QList<int> {1};
        QTest::newRow("eleven points from the edge") << 11 << Qt::KeyboardModifiers() << QList<int> {};
        QTest::newRow("with Alt one less") << 3 << Qt::KeyboardModifiers(Qt::AltModifier) << QList<int> {-1};
    }
    void lastCellLogs()
    {
        QFETCH(int, fromRight);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        const DayHabitRow row = habit(Cell::missed);
        DayHabitRowView view;
        view.resize(360, 16);
        QList<int> deltas;
        view.onAction = [&](const DayAction& action) {
            QCOMPARE(action.kind, DayAction::Kind::logHabit);
            deltas.append(action.delta);
        };
        // Pressed before any habit is configured: this must send nothing, or an extra delta would
        // appear in the comparison below.
        view.press(QPointF(200, 8), {});
        view.configure(row, QStringLiteral("today"));
        const QRect cells = view.cellsView()->geometry();
        // Measured from x + width, because QRect::right() is one less and would move the boundary
        // between 10 and 11 by a point.
        view.press(QPointF(cells.x() + cells.width() - fromRight, cells.center().y()), modifiers);
        QTEST(deltas, "deltas");
        QCOMPARE(cells.width(), 138);
    }

    void rowLooks()
    {
        DayHabitRowView view;
        // One view is configured three times in this case, so each call has to replace the streak,
        // its colour and the tooltip left by the one before.
        view.configure(habit(Cell::off, 2), QStringLiteral("today"));
        QCOMPARE(view.streakLabel()->text(), QStringLiteral("2d"));
        QCOMPARE(DayText::color(*view.streakLabel()), BubbleTheme::faintText());
        QCOMPARE(view.toolTip(), QStringLiteral("Stretch · Every day — not today"));
        view.configure(habit(Cell::met, 3), QStringLiteral("today"));
        QCOMPARE(DayText::color(*view.streakLabel()), BubbleTheme::accent());
        QCOMPARE(view.toolTip(), QStringLiteral("1 of 1 today · Every day"));
        // A streak of zero is shown as a dash, not as "0d".
        view.configure(habit(Cell::missed, 0), QStringLiteral("today"));
        QCOMPARE(view.streakLabel()->text(), QStringLiteral("—"));
        QList<DayAction> sent;
        view.onAction = [&](const DayAction& action) { sent.append(action); };
        view.contextMenu()->actions().first()->trigger();
        QCOMPARE(sent, QList<DayAction>({DayAction::plain(DayAction::Kind::openHabitSettings)}));
    }

    void recentMetCellsAreFullAccent()
    {
        DayHabitCellsView cells;
        cells.setCells(QList<Cell>(14, Cell::met));
        // Of fourteen cells the last seven, 7 to 13, get the full accent when met; index 6 is the
        // newest of the older, softer ones.
        QCOMPARE(cells.fill(6), BubbleTheme::accentSoft());
        QCOMPARE(cells.fill(7), BubbleTheme::accent());
    }
};

QTEST_MAIN(TestDayHabitsStrip)
#include "TestDayHabitsStrip.moc"
