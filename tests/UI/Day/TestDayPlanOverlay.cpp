/*
 * Drives the day planner overlay and the small widgets around it, then checks rows, texts, colours
 * and pixels. A test either sets up one widget directly or presents an overlay, often with blocks
 * from a DayViewFixture store. It then acts through field callbacks, key clicks, chips or spoken
 * drafts and compares rows(), the overlay's data, with rowViews(), the widgets that show it. Times
 * are minutes after midnight, so 540 is 09:00. Tests that need keyboard focus or a finished fade
 * show their widget and wait for its window first.
 */
#include "DayViewFixture.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayCoverageView.h"
#include "UI/Day/DayFocusDotsView.h"
#include "UI/Day/DayLabel.h"
#include "UI/Day/DayPlanOverlayView.h"
#include "UI/Day/DayPlanRowView.h"
#include "UI/Day/DayRatingDot.h"
#include "UI/Day/DayRowFlag.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayButton.h"
#include "UI/Kit/DayTextField.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

namespace {

// Sets the three texts and leaves the other fields at DayPlanRow's defaults, so a test that wants
// a spoken row sets fromSpeech itself.
DayPlanRow row(const QString& time, const QString& duration, const QString& title)
{
    DayPlanRow made;
    made.timeText = time;
    made.durationText = duration;
    made.title = title;
    return made;
}

// Compares red, green and blue separately and ignores alpha. The limit is inclusive: with a slack
// of 24, an expected 100 accepts 76 to 124, and one channel at 125 rejects the whole colour.
bool near(const QColor& seen, const QColor& expected, int slack = 24)
{
    return std::abs(seen.red() - expected.red()) <= slack && std::abs(seen.green() - expected.green()) <= slack
        && std::abs(seen.blue() - expected.blue()) <= slack;
}

} // namespace

// "Now" is 11:00 on Monday 1 July 2024.
class TestDayPlanOverlay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // These rows fix which note wins when several could apply: an overlap beats an unreadable
    // time, which beats a missing title. A row with none of these shows its end time. The column
    // names must match the strings used by QFETCH and QTEST in rowNotes().
    void rowNotes_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("overlapping");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("snag");
        QTest::newRow("unreadable time, no title") << "later"
                                                   << "30"
                                                   << "" << false << "set a time" << false;
        QTest::newRow("time, no title") << "9:00"
                                        << "30"
                                        << "" << false << "name it" << false;
        QTest::newRow("overlapping wins") << "later"
                                          << "30"
                                          << "" << true << "overlaps" << true;
        QTest::newRow("ends after its length") << "9:00"
                                               << "45"
                                               << "Walk" << false << "ends 09:45" << false;
        // A length of 2 is raised to 5 minutes, so the end is 540 + 5 = 545, or 09:05.
        QTest::newRow("too short a length") << "9:00"
                                            << "2"
                                            << "Walk" << false << "ends 09:05" << false;
        // A length of 900 is cut to 600 minutes, so the end is 540 + 600 = 1140, or 19:00.
        QTest::newRow("too long a length") << "9:00"
                                           << "900"
                                           << "Walk" << false << "ends 19:00" << false;
        // A length that cannot be read counts as 30 minutes: 540 + 30 = 570, or 09:30.
        QTest::newRow("unreadable length") << "9:00"
                                           << "soon"
                                           << "Walk" << false << "ends 09:30" << false;
        // 1425 + 45 = 1470 passes the 1440 minutes of a day, so the note wraps to minute 30 and
        // reads 00:30.
        QTest::newRow("past midnight") << "23:45"
                                       << "45"
                                       << "Walk" << false << "ends 00:30" << false;
    }
    void rowNotes()
    {
        QFETCH(QString, time);
        QFETCH(QString, duration);
        QFETCH(QString, title);
        QFETCH(bool, overlapping);
        QFETCH(bool, snag);
        DayPlanRowView view;
        // Filling the fields is no edit: no change goes back to the planner.
        int edits = 0;
        // The three callbacks share one counter and are set before configure(), so a report fired
        // while the fields are being filled would be counted.
        view.onTimeChange = view.onTitleChange = view.onDurationChange = [&](const QUuid&, const QString&) { ++edits; };
        const DayPlanRow shown = row(time, duration, title);
        view.configure(shown, overlapping);
        QCOMPARE(edits, 0);
        QTEST(view.noteLabel()->text(), "note");
        QCOMPARE(DayText::color(*view.noteLabel()), snag ? BubbleTheme::snag() : BubbleTheme::faintText());
        QCOMPARE(view.border().rgb(), (snag ? BubbleTheme::snag() : view.border()).rgb());
        // A note for another row is ignored.
        view.setNote(row("9:00", "30", "Other"), true);
        QTEST(view.noteLabel()->text(), "note");
    }

    // The second configure() repeats the same row while its title field has focus, as a refresh
    // would, and must leave the typed text alone. applyTidiedText() then rewrites time and length,
    // yet the title stays as typed although shown.title still says Walk.
    void typedTitleSurvivesItsOwnRefreshOnly()
    {
        DayPlanRowView view;
        view.resize(500, 38);
        view.show();
        // A field gets keyboard focus in a window that is on screen, so the focus check below
        // depends on this wait.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        DayPlanRow shown = row("9:00", "30", "Walk");
        shown.fromSpeech = true;
        view.configure(shown, false);
        QVERIFY(!view.speechFlag()->isHidden());
        QCOMPARE(view.toolTip(), QStringLiteral("Heard just now — check the time before saving"));
        view.titleField()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return view.titleField()->hasFocus(); }));
        view.titleField()->setText(QStringLiteral("Walk the dog"));
        view.configure(shown, false);
        QCOMPARE(view.titleField()->text(), QStringLiteral("Walk the dog"));
        shown.timeText = QStringLiteral("09:00");
        shown.durationText = QStringLiteral("45");
        view.applyTidiedText(shown);
        QCOMPARE(view.timeField()->text(), QStringLiteral("09:00"));
        QCOMPARE(view.durationField()->text(), QStringLiteral("45"));
        QCOMPARE(view.titleField()->text(), QStringLiteral("Walk the dog"));
    }

    // Row widgets are reused: once the middle row is gone, the widget that showed Second shows
    // Third, so the pointer stays valid but stands for another row. Text and focus must both be
    // reset, or keys meant for the removed row would change Third.
    void removingARowNeverTypesIntoAnother()
    {
        DayViewFixture fixture;
        fixture.add(540, 30, "First");
        fixture.add(600, 30, "Second");
        fixture.add(660, 30, "Third");
        DayPlanOverlayView overlay;
        overlay.resize(700, 600);
        overlay.present(DayViewFixture::today, "today", fixture.store->blocks(), false, 4, std::nullopt);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        DayPlanRowView* second = overlay.rowViews()[1];
        second->titleField()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return second->titleField()->hasFocus(); }));
        // Real key events go through the field's own handling, so this also checks that typing
        // reaches rows() without a commit.
        QTest::keyClicks(second->titleField(), QStringLiteral(" draft"));
        QCOMPARE(overlay.rows()[1].title, QStringLiteral("Second draft"));
        // The id is read before the removal, because index 2 no longer exists afterwards.
        const QUuid third = overlay.rows()[2].id;
        second->onRemove(overlay.rows()[1].id);
        QCOMPARE(overlay.rowViews().size(), 2);
        QCOMPARE(second->rowID(), std::optional<QUuid>(third));
        QCOMPARE(second->titleField()->text(), QStringLiteral("Third"));
        QVERIFY(!second->titleField()->hasFocus());
        // Typing there now edits the row it shows, from the text it shows.
        second->titleField()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return second->titleField()->hasFocus(); }));
        // The caret goes to the end so that the new character follows the title. Text left over
        // from the removed row would show up here as a wrong title.
        second->titleField()->moveCaretToEnd();
        QTest::keyClicks(second->titleField(), QStringLiteral("!"));
        QCOMPARE(overlay.rows()[1].title, QStringLiteral("Third!"));
        QCOMPARE(overlay.rows()[0].title, QStringLiteral("First"));
    }

    // Growing the first block from 30 to 60 minutes moves its end to 540 + 60 = 600, so the block
    // that began at 570 is pushed to 10:00. The new time has to reach both the data and the widget
    // showing it.
    void committingALongerLengthPushesTheRowsShown()
    {
        DayViewFixture fixture;
        fixture.add(540, 30, "Write");
        fixture.add(570, 30, "Read");
        DayPlanOverlayView overlay;
        overlay.resize(700, 600);
        overlay.present(DayViewFixture::today, "today", fixture.store->blocks(), false, 4, std::nullopt);
        DayPlanRowView* first = overlay.rowViews()[0];
        first->durationField()->setText(QStringLiteral("60"));
        // The overlay is not shown here, so the field's callbacks are called by hand in the order
        // of a real edit: the changed text first, then the commit.
        first->durationField()->onChange(QStringLiteral("60"));
        first->durationField()->onCommit(QStringLiteral("60"));
        QCOMPARE(overlay.rows()[1].timeText, QStringLiteral("10:00"));
        QCOMPARE(overlay.rowViews()[1]->timeField()->text(), QStringLiteral("10:00"));
        // 60 + 30 = 90 minutes are planned, and the free time is what remains of 16 hours: 960 -
        // 90 = 870, or 14h 30m.
        QCOMPARE(overlay.metaLabel()->text(), QStringLiteral("2 blocks · 1h 30m planned · 14h 30m free"));
    }

    // The window is 06:00 to 22:00 (360 to 1320) by default and widens to whole hours when a
    // segment or the current time falls outside it. A span of 960 minutes gives a tick step of 4,
    // and the spans of 1080 and 1200 give 5.
    void coverageWindowAndTicks_data()
    {
        QTest::addColumn<QList<int>>("segments");
        // A value of -1 means that the view gets no current time.
        QTest::addColumn<int>("now");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("step");
        QTest::newRow("default day") << QList<int> {} << -1 << 360 << 1320 << 4;
        // The late block ends at 1350 + 20 = 1370, which is rounded up to 1380. The early start of
        // 300 is already a full hour and is kept.
        QTest::newRow("early and late") << QList<int> {300, 30, 1350, 20} << -1 << 300 << 1380 << 5;
        QTest::newRow("now widens it") << QList<int> {600, 30} << 1430 << 360 << 1440 << 5;
        // Minutes run on past 1440 instead of wrapping: 1500 + 30 = 1530 is rounded up to 1560,
        // which is 02:00 on the next day.
        QTest::newRow("past midnight") << QList<int> {1500, 30} << -1 << 360 << 1560 << 5;
    }
    void coverageWindowAndTicks()
    {
        QFETCH(QList<int>, segments);
        QFETCH(int, now);
        DayCoverageView view;
        // The flat list holds pairs of start and length, hence the step of two. A data row must
        // have an even count, since index + 1 is read as well.
        for (qsizetype index = 0; index < segments.size(); index += 2)
            view.segments.append({segments[index], segments[index + 1], false});
        if (now >= 0)
            view.now = now;
        // The current time has to be in place before this call: setWindow() is handed the segments
        // alone and takes now from the view.
        view.setWindow(view.segments);
        QTEST(view.windowStart(), "start");
        QTEST(view.windowEnd(), "end");
        QTEST(view.tickStep(), "step");
    }

    // Hours in a window that passes midnight go on counting, so the label shows the remainder
    // after 24, padded to two digits: 25 becomes 01 and 24 becomes 00.
    void hourLabelsWrap_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("label");
        QTest::newRow("morning") << 6 << "06";
        QTest::newRow("afternoon") << 13 << "13";
        QTest::newRow("past midnight") << 25 << "01";
        QTest::newRow("midnight") << 24 << "00";
    }
    void hourLabelsWrap()
    {
        QFETCH(int, hour);
        QTEST(DayCoverageView::hourLabel(hour), "label");
    }

    // Follows a transcript all the way to stored blocks: delivering it opens the planner with two
    // rows marked as heard, and save() closes the planner and writes them to the store. "Nine to
    // ten" becomes 540 for 60 minutes, and "noon for an hour" becomes 720 for 60.
    void spokenPlanBecomesTheDaysBlocks()
    {
        DayViewFixture fixture;
        // Moves the clock from 11:00 to 08:00, so both spoken times still lie ahead.
        fixture.clock.set(DayViewFixture::at(8, 0));
        auto view = fixture.view(800, 700);
        view->deliverVoiceTranscript(
            QStringLiteral("nine to ten deep work, then lunch at noon for an hour"), DayVoiceTarget::plan);
        QVERIFY(!view->planOverlay()->isHidden());
        const QList<DayPlanRow> rows = view->planOverlay()->rows();
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows[0].fromSpeech);
        QVERIFY(view->planOverlay()->metaLabel()->text().endsWith(QStringLiteral("2 heard — check them")));
        view->planOverlay()->save();
        QVERIFY(view->planOverlay()->isHidden());
        const QList<TimeBlock> blocks = fixture.store->blocks(DayViewFixture::today);
        QCOMPARE(blocks.size(), 2);
        QCOMPARE(blocks[0].start, 540);
        QCOMPARE(blocks[0].duration, 60);
        QVERIFY(blocks[0].isFocus);
        QCOMPARE(blocks[1].start, 720);
        QCOMPARE(blocks[1].duration, 60);
        // Lower-casing leaves the planner free to capitalise a spoken title.
        QCOMPARE(blocks[1].title.toLower(), QStringLiteral("lunch"));
    }

    // Single-line texts that do not fit end in an ellipsis instead of being cut mid-word.
    void aSummaryTooLongForItsLineEndsInAnEllipsis_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fits");
        QTest::newRow("narrow planner") << 560 << false;
        QTest::newRow("wide planner") << 900 << true;
    }
    // text() keeps the full summary at either width, while shownText() is what the line has room
    // for. The two are equal at 900 pixels and differ at 560.
    void aSummaryTooLongForItsLineEndsInAnEllipsis()
    {
        QFETCH(int, width);
        QFETCH(bool, fits);
        DayPlanOverlayView overlay;
        overlay.resize(width, 560);
        overlay.present("2024-07-01", "today", {}, false, 4, 660);
        // The second draft has no start time but still counts as heard, which makes the expected
        // count 2.
        overlay.appendSpokenRows({{540, 60, QStringLiteral("deep work")}, {std::nullopt, 30, QStringLiteral("call")}});
        auto* meta = qobject_cast<DayLabel*>(overlay.metaLabel());
        // A failed QVERIFY leaves the test at once, so a label of another type is not dereferenced
        // below.
        QVERIFY(meta);
        QVERIFY(meta->text().endsWith(QStringLiteral("2 heard — check them")));
        QCOMPARE(meta->shownText() == meta->text(), fits);
        if (!fits)
            QVERIFY(meta->shownText().endsWith(QStringLiteral("…")));
    }

    // Copying replaces the planner's rows but remembers them, so a second copyToday() undoes the
    // first: one routine row, then Write alone, then the routine row again. addBlock() makes it
    // two rows, and save() passes both to onSave in a single call.
    void routinesCopyAndAdd()
    {
        DayViewFixture fixture;
        fixture.add(600, 45, "Write", TimeBlock::Mark::done);
        DayPlanOverlayView overlay;
        overlay.resize(700, 600);
        // The routines are assigned before rebuildRoutineChips(), which makes one chip for each of
        // them.
        overlay.routines = Routine::defaults();
        overlay.rebuildRoutineChips();
        // The overlay gets today's blocks through this callback, so it has to be set before the
        // first copyToday().
        overlay.onCopyToday = [&] { return fixture.store->blocks(DayViewFixture::today); };
        overlay.present("2024-07-02", "tomorrow", {}, true, 4, std::nullopt);
        QVERIFY(!overlay.emptyLabel()->isHidden());
        QCOMPARE(overlay.metaLabel()->text(), QStringLiteral("0 blocks · 0m planned · 16h free"));
        QCOMPARE(overlay.routineChips().size(), Routine::defaults().size());
        overlay.routineChips().first()->click();
        QCOMPARE(overlay.rows().last().title, Routine::defaults().first().title.trimmed());
        overlay.copyToday();
        QCOMPARE(overlay.copyTodayButton()->text(), QStringLiteral("Undo copy"));
        QCOMPARE(overlay.rows().size(), 1);
        QCOMPARE(overlay.rows().first().title, QStringLiteral("Write"));
        overlay.copyToday();
        QCOMPARE(overlay.copyTodayButton()->text(), QStringLiteral("Copy today"));
        QCOMPARE(overlay.rows().last().title, Routine::defaults().first().title.trimmed());
        overlay.addBlock();
        QCOMPARE(overlay.rows().size(), 2);
        QCOMPARE(overlay.rowViews().size(), 2);
        QVERIFY(overlay.emptyLabel()->isHidden());
        QList<QList<DayPlanRow>> saved;
        overlay.onSave = [&](const QList<DayPlanRow>& rows) { saved.append(rows); };
        overlay.save();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().size(), 2);
    }

    // The first two blocks share 570 to 600, so the first row reports an overlap, while Lunch ends
    // at 780 + 45 = 825, or 13:45. The spoken draft has no time and comes last, as the fourth row.
    void overlayAndIndicatorsRender()
    {
        DayViewFixture fixture;
        fixture.add(540, 60, "Deep work");
        fixture.add(570, 30, "Standup");
        fixture.add(780, 45, "Lunch", TimeBlock::Mark::done);
        DayPlanOverlayView overlay;
        overlay.resize(700, 560);
        overlay.routines = Routine::defaults();
        overlay.rebuildRoutineChips();
        overlay.present(DayViewFixture::today, "today", fixture.store->blocks(), false, 4, 660);
        overlay.appendSpokenRows({BlockPhrase::Draft {std::nullopt, 30, QStringLiteral("Call the bank")}});
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        const auto* fade = static_cast<QGraphicsOpacityEffect*>(overlay.graphicsEffect());
        // A picture taken during the fade would hold half-transparent colours, and the accent
        // probe below would miss.
        QVERIFY(QTest::qWaitFor([&] { return fade->opacity() >= 1.0; }));
        const QImage image = overlay.grab().toImage();
        Screenshots::save(image, QStringLiteral("day-plan-overlay"));
        QCOMPARE(overlay.rowViews()[0]->noteLabel()->text(), QStringLiteral("overlaps"));
        QCOMPARE(overlay.rowViews()[2]->noteLabel()->text(), QStringLiteral("ends 13:45"));
        QVERIFY(!overlay.rowViews()[3]->speechFlag()->isHidden());
        // The booked bar of 13:00 is drawn in the accent beside the rows.
        const DayCoverageView* coverage = overlay.coverageView();
        // Turns 13:20, twenty minutes into the bar, into a height in the view. With a window of
        // 360 to 1320 that is (800 - 360) / 960, about 46 percent of the way down.
        const double y = coverage->height() * (780 + 20 - coverage->windowStart())
            / double(coverage->windowEnd() - coverage->windowStart());
        QVERIFY(near(image.pixelColor(coverage->mapTo(&overlay, QPoint(50, int(y)))), BubbleTheme::accent(), 40));
        // Each line of the colour key fits the gutter: a wrapped third line would be cut off.
        for (const QLabel* label : overlay.findChildren<QLabel*>()) {
            if (!label->text().startsWith(QStringLiteral("amber")))
                continue;
            // The label breaks at its newlines, so the pieces are measured one by one, in the
            // label's own font.
            for (const QString& line : label->text().split(QLatin1Char('\n')))
                QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(line) <= label->width(), qPrintable(line));
        }

        DayFocusDotsView dots;
        dots.resize(120, 6);
        dots.planned = 4;
        dots.done = 2;
        dots.running = 1;
        const QImage drawn = dots.grab().toImage();
        // Four dots leave three gaps of 3 pixels, so a dot is (120 - 9) / 4 = 27.75 wide and the
        // next one starts 30.75 further on. The probes land near the middles, at x = 13, 44 and
        // 106.
        const double cell = (120 - 9) / 4.0;
        QVERIFY(near(drawn.pixelColor(int(cell / 2), 3), BubbleTheme::accent()));
        // With done at 2 this dot would count as done as well, but the running colour takes
        // precedence.
        QVERIFY(near(drawn.pixelColor(int(cell + 3 + cell / 2), 3), BubbleTheme::accentBright()));
        // The fourth dot is neither done nor running, so it must resemble neither accent.
        const QColor faint = drawn.pixelColor(int(3 * (cell + 3) + cell / 2), 3);
        QVERIFY(!near(faint, BubbleTheme::accent()) && !near(faint, BubbleTheme::accentBright()));
        DayRatingDot filled;
        filled.resize(13, 13);
        filled.filled = true;
        QVERIFY(near(filled.grab().toImage().pixelColor(6, 6), BubbleTheme::accent()));
        DayRatingDot empty;
        empty.resize(13, 13);
        // Only an outline: the middle shows what is behind the dot.
        const QImage outline = empty.grab().toImage();
        QCOMPARE(outline.pixelColor(6, 6), outline.pixelColor(0, 0));
        // The outline passes through the middle of the top edge at x = 6, while the corner lies
        // outside the circle and gives the backdrop to compare with.
        QVERIFY(outline.pixelColor(6, 0) != outline.pixelColor(0, 0));
    }
};

// Supplies a main() that creates the application object widgets need and runs the private slots.
// The moc include has to follow because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDayPlanOverlay)
#include "TestDayPlanOverlay.moc"
