/*
 * Checks two journal cards and the text box used for drafts. The focus tracker turns a snapshot
 * and a rhythm, here 25 minutes of focus and 5 of break, into a phase, a countdown and a row of
 * dots. The other card asks about a block that just finished and holds a draft, with its source,
 * until it is logged or another block takes its place. The last test types into the text box to
 * check its character limit.
 */
#include "DayViewFixture.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayFocusDotsView.h"
#include "UI/Day/DayFocusTrackerCard.h"
#include "UI/Day/DayInterstitialCard.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayTextView.h"

#include <QLabel>
#include <QTest>

class TestDayJournalCards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void focusPhasesFollowTheRhythm_data()
    {
        QTest::addColumn<int>("minutesIn");
        QTest::addColumn<bool>("focus");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("running");
        // A full turn is 25 + 5 = 30 minutes. At 40 the second session is 10 minutes in, so 15:00
        // remain; its index, counted from zero, is 1.
        QTest::newRow("second session at 40 minutes") << 40 << true << "Focus 2 · Write"
                                                      << "15:00"
                                                      << "bright"
                                                      << "1 of 3 done" << 1;
        // The second session ended at 30 + 25 = 55, so a minute of the break is gone and 04:00
        // remain. The session counts as done after its break, hence still 1 of 3, and its dot
        // stays the running one.
        QTest::newRow("break at 56 minutes") << 56 << true << "Break · stand up, look away"
                                             << "04:00"
                                             << "done"
                                             << "1 of 3 done" << 1;
        QTest::newRow("first session at once") << 0 << true << "Focus 1 · Write"
                                               << "25:00"
                                               << "bright"
                                               << "0 of 3 done" << 0;
        // A block without focus work plans no sessions, and −1 stands for no running dot.
        QTest::newRow("a block that is not focus work") << 40 << false << "Write — not a focus block"
                                                        << "—"
                                                        << "tertiary"
                                                        << "0 of 0 done" << -1;
    }
    void focusPhasesFollowTheRhythm()
    {
        QFETCH(int, minutesIn);
        QFETCH(bool, focus);
        QFETCH(QString, colour);
        DayViewFixture fixture;
        fixture.add(600, 90, "Write", TimeBlock::Mark::unmarked, DayViewFixture::today, focus);
        // The clock is set before the snapshot is taken, as the phase comes from the time since
        // the block's 10:00 start.
        fixture.clock.set(DayViewFixture::at(10, 0).addSecs(minutesIn * 60));
        DayFocusTrackerCard card;
        card.resize(400, 76);
        card.configure(fixture.snapshot(), 25, 5);
        QCOMPARE(card.titleLabel()->text(), QStringLiteral("FOCUS SESSIONS · 25/5"));
        QTEST(card.phaseLabel()->text(), "phase");
        QTEST(card.countdownLabel()->text(), "countdown");
        QTEST(card.countLabel()->text(), "count");
        // Any key other than "bright" and "done" falls through to the tertiary colour, so a
        // misspelt key in the table would not be noticed here.
        const QColor expected = colour == "bright" ? BubbleTheme::accentBright()
            : colour == "done"                     ? BubbleTheme::done()
                                                   : BubbleTheme::tertiaryText();
        QCOMPARE(DayText::color(*card.phaseLabel()), expected);
        QTEST(card.dotsView()->running, "running");
    }

    void moreThanFourteenSessionsDrawFourteen()
    {
        DayViewFixture fixture;
        fixture.add(480, 600, "Deep work", TimeBlock::Mark::unmarked, DayViewFixture::today, true);
        fixture.add(1100, 300, "Write", TimeBlock::Mark::unmarked, DayViewFixture::today, true);
        DayFocusTrackerCard card;
        card.configure(fixture.snapshot(), 25, 5);
        // The dots stop at 14, while the label beside them keeps the full numbers.
        QCOMPARE(card.dotsView()->planned, 14);
        // At 11:00 the first block is 180 minutes in, and 180 / 30 gives 6 done. The total agrees
        // with 600 / 25 + 300 / 25 = 24 + 12, counted by focus length without the breaks.
        QCOMPARE(card.countLabel()->text(), QStringLiteral("6 of 36 done"));
    }

    void betweenBlocksDraft()
    {
        DayInterstitialCard card;
        const TimeBlock first = TimeBlock::make(DayViewFixture::today, 540, 90, "Mail", false);
        card.configure(first);
        QCOMPARE(card.questionLabel()->text(), QStringLiteral("Just finished Mail · 1.5h"));
        card.draftView()->setText(QStringLiteral("half  \t"));
        // Blanks at the end of the draft shrink to a single space before the new words, and
        // appending marks the whole draft as spoken, the typed part included.
        card.appendDraft(QStringLiteral("done"));
        QCOMPARE(card.draftView()->text(), QStringLiteral("half done"));
        QCOMPARE(card.draftSource(), JournalEntry::Source::spoken);
        // The same block keeps its draft across reloads; another one starts empty.
        card.configure(first);
        QCOMPARE(card.draftView()->text(), QStringLiteral("half done"));
        QList<QPair<QString, JournalEntry::Source>> logged;
        card.onLog = [&](const QString& text, JournalEntry::Source source) { logged.append({text, source}); };
        // Logging hands over the text with its source, then empties the draft and sets the source
        // back to typed for the next one.
        card.log();
        QCOMPARE(logged, (QList<QPair<QString, JournalEntry::Source>> {{"half done", JournalEntry::Source::spoken}}));
        QCOMPARE(card.draftView()->text(), QString());
        QCOMPARE(card.draftSource(), JournalEntry::Source::typed);
        // Leaves text behind, so that the empty draft below can come only from the change of
        // block.
        card.draftView()->setText(QStringLiteral("draft"));
        card.configure(TimeBlock::make(DayViewFixture::today, 660, 120, "Call", false));
        QCOMPARE(card.draftView()->text(), QString());
        QCOMPARE(card.questionLabel()->text(), QStringLiteral("Just finished Call · 2h"));
    }

    void draftRefusesWhatDoesNotFit()
    {
        DayTextView view(QStringLiteral("placeholder"), 12);
        view.characterLimit = 5;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        // Characters past the limit are refused as they arrive: "f" and "g" are dropped and the
        // first five stay.
        QTest::keyClicks(&view, QStringLiteral("abcdefg"));
        QCOMPARE(view.text(), QStringLiteral("abcde"));
        // A full field must still accept deletion, and it removes the last accepted character.
        QTest::keyClick(&view, Qt::Key_Backspace);
        QCOMPARE(view.text(), QStringLiteral("abcd"));
    }
};

QTEST_MAIN(TestDayJournalCards)
#include "TestDayJournalCards.moc"
