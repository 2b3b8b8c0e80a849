/*
 * Checks the large card that sums up a day: its state, its texts, its buttons, and the strips it
 * shows when several blocks run at once. Each test fills a fixture with blocks, takes a snapshot
 * for a day and hands it to the card through configure, then reads the labels or collects what the
 * card sends through onAction. The expected times rest on the fixture's clock standing at 11:00
 * until a test advances it.
 */
#include "DayViewFixture.h"

#include "UI/Day/DayHeroCard.h"
#include "UI/Day/DayRunningStrip.h"
#include "UI/Kit/DayButton.h"

#include <QLabel>
#include <QTest>

namespace {

QStringList buttonTitles(const DayHeroCard& card)
{
    // Keeps the card's own button order, so comparing the list checks order as well as presence.
    QStringList titles;
    for (const DayButton* button : card.buttons())
        titles.append(button->text());
    return titles;
}

} // namespace

class TestDayHeroCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void states_data()
    {
        // Blocks are given as start, duration, done (1) or not (0).
        QTest::addColumn<QString>("day");
        QTest::addColumn<QList<int>>("blocks");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("small");
        QTest::addColumn<QString>("big");
        QTest::addColumn<QStringList>("buttons");
        // At 11:00 a block from 10:30 (630) to 11:30 is half over, so both the elapsed and the
        // remaining time read 30:00.
        QTest::newRow("one running") << "2024-07-01" << QList<int> {630, 60, 0} << "NOW"
                                     << "10:30 – 11:30"
                                     << "Task"
                                     << "elapsed 30:00"
                                     << "30:00" << QStringList {"Mark done", "Skip", "+10 min", "Edit", "Plan the day"};
        // The block starts at 12:00 (720), an hour after the fixture's clock, so the large label
        // counts down from 1:00:00.
        QTest::newRow("next up") << "2024-07-01" << QList<int> {720, 30, 0} << "NEXT UP"
                                 << "12:00 – 12:30"
                                 << "Task"
                                 << "starts at 12:00"
                                 << "1:00:00" << QStringList {"Start next now", "Edit", "Plan the day"};
        QTest::newRow("closed today") << "2024-07-01" << QList<int> {540, 30, 1} << "DAY CLOSED"
                                      << ""
                                      << "Nothing left today"
                                      << "plan tomorrow"
                                      << "" << QStringList {"Plan the day"};
        // Five blocks of 30 minutes make the 2h 30m, and three of them carry the done flag. The
        // two left unmarked don't keep a past day open.
        QTest::newRow("closed past day") << "2024-06-28"
                                         << QList<int> {540, 30, 1, 600, 30, 1, 660, 30, 1, 720, 30, 0, 780, 30, 0}
                                         << "DAY CLOSED"
                                         << "2h 30m planned"
                                         << "3 of 5 done"
                                         << "the day is closed"
                                         << "" << QStringList {"Plan the day"};
        QTest::newRow("planned future day") << "2024-07-03" << QList<int> {600, 45, 0} << "PLANNED"
                                            << "45m planned"
                                            << "1 block planned"
                                            << "first block 10:00"
                                            << "" << QStringList {"Plan the day", "Edit first block"};
        QTest::newRow("unplanned today") << "2024-07-01" << QList<int> {} << "UNPLANNED"
                                         << ""
                                         << "Nothing planned yet"
                                         << "the day is still open"
                                         << "" << QStringList {"Plan the day"};
        // Copying today is offered for an empty future day, whereas the empty today above gets the
        // planning button alone.
        QTest::newRow("unplanned future day") << "2024-07-04" << QList<int> {} << "UNPLANNED"
                                              << ""
                                              << "Nothing planned yet"
                                              << "an empty day"
                                              << "" << QStringList {"Plan the day", "Copy today"};
    }
    void states()
    {
        QFETCH(QString, day);
        QFETCH(QList<int>, blocks);
        QFETCH(QString, range);
        QFETCH(QString, big);
        DayViewFixture fixture;
        // Reads the flat list three numbers at a time. A list whose length is not a multiple of
        // three would be read past its end; an empty list adds no blocks.
        for (qsizetype index = 0; index < blocks.size(); index += 3)
            fixture.add(blocks[index], blocks[index + 1], "Task",
                blocks[index + 2] ? TimeBlock::Mark::done : TimeBlock::Mark::unmarked, day);
        DayHeroCard card;
        card.resize(560, 144);
        card.configure(fixture.snapshot(day));
        QTEST(card.stateLabel()->text(), "state");
        QCOMPARE(card.rangeLabel()->text(), range);
        // The range label must be hidden exactly when there is no range, not merely left blank.
        QCOMPARE(!card.rangeLabel()->isHidden(), !range.isEmpty());
        QTEST(card.titleLabel()->text(), "title");
        QTEST(card.smallLabel()->text(), "small");
        // A hidden large label counts as an empty string, so the table can state "not shown" as ""
        // whatever text the label still holds.
        QCOMPARE(card.bigLabel()->isHidden() ? QString() : card.bigLabel()->text(), big);
        QTEST(buttonTitles(card), "buttons");
        // Five buttons occur in the "one running" row alone, so the edge and progress track checks
        // apply to that state. A change to its button list would silently skip them.
        if (card.buttons().size() == 5) {
            // "Plan the day" stands at the right edge.
            QCOMPARE(card.buttons().last()->geometry().right() + 1, card.width() - 16);
            QVERIFY(card.showsProgressTrack());
        }
    }

    void runningStripsFitTheBudget_data()
    {
        QTest::addColumn<int>("running");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("maxHeight");
        QTest::addColumn<int>("strips");
        QTest::addColumn<int>("stripHeight");
        QTest::addColumn<QString>("overflow");
        QTest::addColumn<int>("height");
        // The expected heights agree with 92 for the rest of the card, 5 between strips and 18 for
        // the overflow line. One strip gives 92 + 38 + 18 = 148, which fits 158, while two strips
        // take 173 and do not.
        QTest::newRow("two at the smallest budget") << 2 << false << 158.0 << 1 << 38 << "+1 more running" << 148;
        // Height is not what stops the fifth strip: by the same sums, 92 + 5 × 30 + 4 × 5 = 262
        // would still be under 300. Four strips give 92 + 120 + 15 + 18 = 245.
        QTest::newRow("five with room") << 5 << false << 300.0 << 4 << 30 << "+1 more running" << 245;
        // Compact cards show two strips even though a third would fit: 92 + 2 × 26 + 5 + 18 = 167.
        QTest::newRow("three compact") << 3 << true << 300.0 << 2 << 26 << "+1 more running" << 167;
        QTest::newRow("two with room") << 2 << false << 300.0 << 2 << 38 << "" << 173;
    }
    void runningStripsFitTheBudget()
    {
        QFETCH(int, running);
        QFETCH(bool, compact);
        QFETCH(double, maxHeight);
        QFETCH(QString, overflow);
        DayViewFixture fixture;
        // The blocks start a minute apart from 10:00 and last two hours, so they all run at 11:00
        // and have distinct starts.
        for (int index = 0; index < running; ++index)
            fixture.add(600 + index, 120, QStringLiteral("Block %1").arg(index));
        DayHeroCard card;
        card.setLayout(compact, maxHeight);
        card.configure(fixture.snapshot());
        // The preferred height depends on the layout and on the running blocks, so it is asked for
        // after both are set, and the card is then given that size.
        card.resize(560, card.preferredHeight());
        QTEST(int(card.strips().size()), "strips");
        QTEST(card.strips().first()->height(), "stripHeight");
        QCOMPARE(card.overflowLabel()->isHidden() ? QString() : card.overflowLabel()->text(), overflow);
        QTEST(card.preferredHeight(), "height");
        QCOMPARE(card.stateLabel()->text(), QStringLiteral("NOW · %1 RUNNING").arg(running));
        QVERIFY(card.titleLabel()->isHidden());
    }

    void stripsSelectAndEdit()
    {
        DayViewFixture fixture;
        const TimeBlock first = fixture.add(600, 120, "First");
        const TimeBlock second = fixture.add(610, 120, "Second");
        DayHeroCard card;
        card.setLayout(false, 300);
        card.configure(fixture.snapshot());
        QList<DayAction> sent;
        card.onAction = [&](const DayAction& action) { sent.append(action); };
        // With no choice made yet, the card selects the block that started first.
        QCOMPARE(card.selectedRunningID(), std::optional<QUuid>(first.id));
        QTest::mouseClick(card.strips()[1], Qt::LeftButton);
        QCOMPARE(card.selectedRunningID(), std::optional<QUuid>(second.id));
        QVERIFY(card.strips()[1]->isSelected());
        QVERIFY(!card.strips()[0]->isSelected());
        // The first button is "Mark done". It must act on the strip chosen by the click, not on
        // the first running block.
        card.buttons().first()->click();
        QCOMPARE(sent.last(), DayAction::markBlock(second.id, TimeBlock::Mark::done));
        // The choice survives a reload while its block runs.
        card.configure(fixture.snapshot());
        QCOMPARE(card.selectedRunningID(), std::optional<QUuid>(second.id));
        // Editing from a strip names that strip's block, even while the other one is selected.
        card.strips()[0]->onEdit(first.id);
        QCOMPARE(sent.last(), DayAction::editBlock(first.id));
    }

    void countdownsTickWithoutARebuild()
    {
        DayViewFixture fixture;
        fixture.add(660, 60, "Write");
        DayHeroCard card;
        card.configure(fixture.snapshot());
        // The pointer is kept to show, after the tick, that the card updated its labels in place.
        // A rebuild during a tick could replace a button while it is being pressed.
        DayButton* button = card.buttons().first();
        // One second short of the hour, so the block from 11:00 to 12:00 has 00:01 left and 59:59
        // elapsed.
        fixture.clock.advance(59 * 60 + 59);
        card.tick(fixture.snapshot());
        QCOMPARE(card.bigLabel()->text(), QStringLiteral("00:01"));
        QCOMPARE(card.smallLabel()->text(), QStringLiteral("elapsed 59:59"));
        QCOMPARE(card.buttons().first(), button);
    }
};

QTEST_MAIN(TestDayHeroCard)
#include "TestDayHeroCard.moc"
