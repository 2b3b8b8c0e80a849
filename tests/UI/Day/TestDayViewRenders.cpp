/*
 * Builds a day with blocks, journal entries and habits, shows it in a real panel and grabs one
 * picture per state. The data row's name decides what is stored, which mode is opened and what the
 * picture is called. After the grab, widgets are found through the view's accessors and their
 * positions mapped into the picture, where single pixels are compared with the theme's accent. The
 * grab must therefore come after all state changes and after the editor's fade.
 */
#include "DayViewFixture.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayBlockDot.h"
#include "UI/Day/DayBlockRow.h"
#include "UI/Day/DayBlocksRailView.h"
#include "UI/Day/DayHabitCellsView.h"
#include "UI/Day/DayHabitRowView.h"
#include "UI/Day/DayHabitsStripView.h"
#include "UI/Day/DayJournalView.h"
#include "UI/Day/DayWeekChip.h"
#include "UI/Day/DayWeekStrip.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QStandardPaths>
#include <QTest>

namespace {

// The three colour channels must each lie within slack, the limit included, and alpha is left out:
// at 24, an expected 200 accepts 176 to 224.
bool near(const QColor& seen, const QColor& expected, int slack = 24)
{
    return std::abs(seen.red() - expected.red()) <= slack && std::abs(seen.green() - expected.green()) <= slack
        && std::abs(seen.blue() - expected.blue()) <= slack;
}

// The colour `widget` shows at `point` of itself, painted over the panel's backdrop.
QColor pixel(const QImage& image, const QWidget& root, const QWidget& widget, const QPoint& point)
{
    // root must be an ancestor of widget and image a grab of that same root, otherwise the mapped
    // point belongs to another place.
    return image.pixelColor(widget.mapTo(&root, point));
}

} // namespace

// Renders the Day tab in its main states, saves each picture for a look and probes its pixels.
class TestDayViewRenders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The name column both selects the branches in renders() and ends the picture's name, so a
    // changed name has to be changed in both functions.
    void renders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("running day, wide") << "running-wide" << QSize(800, 760);
        QTest::newRow("running day, narrow") << "running-narrow" << QSize(560, 640);
        QTest::newRow("empty day, short") << "empty-short" << QSize(700, 500);
        QTest::newRow("block editor") << "editor" << QSize(700, 600);
        QTest::newRow("review") << "review" << QSize(800, 760);
    }
    void renders()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        DayViewFixture fixture({QStringLiteral("Stretch"), QStringLiteral("Read 20 pages")});
        // Stays default-made for the empty day. Its id is used later for the editor row, which
        // does have blocks.
        TimeBlock running;
        if (name != "empty-short") {
            fixture.add(480, 45, "Stand-up", TimeBlock::Mark::done);
            fixture.add(540, 60, "Mail", TimeBlock::Mark::skipped);
            // Runs from 630 to 630 + 90 = 720, so the fixture's 11:00 (660) falls inside it and
            // the block counts as running.
            running = fixture.add(
                630, 90, "Deep work on the report", TimeBlock::Mark::unmarked, DayViewFixture::today, true);
            fixture.add(780, 30, "Lunch");
            fixture.add(840, 120, "Write the draft", TimeBlock::Mark::unmarked, DayViewFixture::today, true);
            fixture.store->addJournalEntry(JournalEntry::make(DayViewFixture::today, 615, JournalEntry::Kind::win,
                "Inbox at zero before ten", JournalEntry::Source::typed, fixture.clock.now()));
            fixture.store->addJournalEntry(JournalEntry::make(DayViewFixture::today, 650, JournalEntry::Kind::idea,
                "Split the report into two parts", JournalEntry::Source::spoken, fixture.clock.now(), running.id,
                running.title));
        }
        // One log entry is enough to meet the first habit today, which the cell probe at the end
        // relies on.
        fixture.goals->logHabit(fixture.goals->goals().first().id, DayViewFixture::today, 1);
        QWidget panel;
        // The panel paints its own backdrop, so see-through parts of the view show the theme's
        // background in the picture.
        panel.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, BubbleTheme::panelBackground());
        panel.setPalette(palette);
        panel.resize(size);
        // The panel owns the view, and the view is given the fixture's objects. The fixture is
        // declared earlier and so outlives both.
        auto* view = new BubbleDayView(*fixture.store, *fixture.goals, fixture.clock, fixture.queue, &panel);
        view->resize(size);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        if (name == "editor") {
            view->perform(DayAction::editBlock(running.id));
            // The sheet fades in; the picture is taken once it is fully there.
            const auto* fade = static_cast<QGraphicsOpacityEffect*>(view->blockEditor()->graphicsEffect());
            QVERIFY(QTest::qWaitFor([&] { return fade->opacity() >= 1.0; }));
        }
        if (name == "review")
            view->journalView()->setMode(DayJournalView::Mode::review);
        // Grabs the panel instead of the view, so all probes below map their points to the panel.
        const QImage image = panel.grab().toImage();
        Screenshots::save(image, QStringLiteral("day-") + name);

        // The selected chip is filled with the accent.
        const DayWeekChip* chip = view->weekStrip()->chips()[2];
        QVERIFY(chip->isSelected());
        // The probe sits 4 pixels from the chip's left edge, halfway down. The editor picture
        // skips this colour check, though its chip must still be selected.
        if (name != "editor")
            QVERIFY(near(pixel(image, panel, *chip, QPoint(4, chip->height() / 2)), BubbleTheme::accent()));
        if (name == "running-wide") {
            // Rows follow the start times 480, 540 and 630, so index 2 is the running block.
            DayBlockRow* row = view->railView()->rows()[2];
            QCOMPARE(row->dotView()->state(), DaySnapshot::BlockState::running);
            QVERIFY(near(pixel(image, panel, *row->dotView(), QPoint(4, 4)), BubbleTheme::accent()));
            // Today's met habit: its last cell is the accent.
            const DayHabitCellsView* cells = view->habitsView()->rows().first()->cellsView();
            // Cells are 10 pixels apart, so x = 13 * 10 + 4 = 134 falls inside the fourteenth.
            QVERIFY(near(pixel(image, panel, *cells, QPoint(13 * 10 + 4, 4)), BubbleTheme::accent()));
        }
    }
};

// Widgets need the application object that this main() creates before the first test runs.
QTEST_MAIN(TestDayViewRenders)
#include "TestDayViewRenders.moc"
