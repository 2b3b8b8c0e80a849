/*
 * Checks the tutorial that lets a user practise a first dictation. The static functions that
 * choose the status line and judge a practice are tested through data tables, without a widget.
 * The other tests build the tutorial over a home fixture, drive the shared model through its
 * dictation states, and read the labels, colours and signals that follow. A practice runs from
 * recording to idle: whatever reaches the box, the notes or the dictation count in between decides
 * the outcome. Delays run on the fixture's manual clock.
 */
#include "HomePageFixture.h"

#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/Home/FirstDictationTutorial.h"
#include "UI/Theme/Theme.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

// The optional needs its own registration, because registering an enum does not cover an optional
// of it.
Q_DECLARE_METATYPE(std::optional<ShortcutRecovery>)
Q_DECLARE_METATYPE(FirstDictationTutorial::PracticeOutcome)

namespace {

// A tutorial already on screen, together with the model and services it works on and a counter for
// its finish callback.
struct TutorialFixture
{
    // With success set, the tutorial opens directly in its success view instead of the practice
    // view.
    explicit TutorialFixture(bool success = false)
        : tutorial(home.services(), success, [this] { ++done; })
    {
        tutorial.resize(800, 500);
        // Shown here because isVisible is true for a child only once its ancestors are shown, and
        // many tests rely on it.
        tutorial.show();
    }

    // Must stay above the tutorial: members are built in this order and destroyed in reverse, so
    // the services exist before the tutorial receives them and until it is gone.
    HomePageFixture home;
    int done = 0;
    FirstDictationTutorial tutorial;
};

} // namespace

class TestFirstDictationTutorial : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows document an order of precedence. Several of them leave lower-ranked obstacles in
    // place on purpose, so the expected text shows which one wins.
    void theStatusNamesWhatStandsInTheWay_data()
    {
        QTest::addColumn<DictationState>("state");
        QTest::addColumn<TalkMode>("mode");
        QTest::addColumn<std::optional<ShortcutRecovery>>("recovery");
        QTest::addColumn<bool>("hotkeyReady");
        QTest::addColumn<SpeechModelState>("speech");
        QTest::addColumn<QString>("text");
        using D = DictationState;
        using S = SpeechModelState;
        // Typed optionals, because a row has to stream exactly the type its column declares; a
        // bare nullopt or enum value would not match.
        const auto none = std::optional<ShortcutRecovery>();
        const auto relaunch = std::optional(ShortcutRecovery::relaunchRequired);
        // A relaunch is required, the shortcut is not connected and the model has failed, yet the
        // line still speaks of the recording. The talk mode picks the ending: release for hold,
        // press again for toggle.
        QTest::newRow("recording outranks everything, hold")
            << D::recording << TalkMode::hold << relaunch << false << S::failed
            << QStringLiteral("Listening — release the shortcut when you're done");
        QTest::newRow("recording, toggle") << D::recording << TalkMode::toggle << none << true << S::ready
                                           << QStringLiteral("Listening — press the shortcut again when you're done");
        // Warming up also outranks a required relaunch, and shares its wording with the phase that
        // turns speech into text.
        QTest::newRow("warming up is busy") << D::warmingUp << TalkMode::hold << relaunch << true << S::ready
                                            << QStringLiteral("Turning your speech into text…");
        // The shortcut is not ready and the model has failed here too, but the recovery is named
        // first.
        QTest::newRow("secure input") << D::idle << TalkMode::hold << std::optional(ShortcutRecovery::secureInput)
                                      << false << S::failed
                                      << QStringLiteral("Waiting for another app to release the keyboard…");
        QTest::newRow("relaunch outranks the shortcut and the model")
            << D::idle << TalkMode::hold << relaunch << false << S::failed
            << QStringLiteral("Restart Mirvane (above) to turn on your shortcut");
        // Shortcut and model are both ready, so the recovery alone is enough to hold back the
        // ready line.
        QTest::newRow("relaunch did not help")
            << D::idle << TalkMode::hold << std::optional(ShortcutRecovery::relaunchDidNotHelp) << true << S::ready
            << QStringLiteral("Your shortcut needs a fix in Settings — see above");
        // The first row without a recovery while idle: now the unconnected shortcut is the
        // obstacle named.
        QTest::newRow("not connected") << D::idle << TalkMode::hold << none << false << S::ready
                                       << QStringLiteral("Connecting your shortcut…");
        // A model that has not started reads as preparing; only the failed state sends the user to
        // Settings.
        QTest::newRow("preparing") << D::idle << TalkMode::hold << none << true << S::notStarted
                                   << QStringLiteral("Preparing the on-device model — a few seconds on first launch");
        QTest::newRow("ready") << D::idle << TalkMode::hold << none << true << S::ready
                               << QStringLiteral("Ready when you are");
        QTest::newRow("failed") << D::idle << TalkMode::hold << none << true << S::failed
                                << QStringLiteral("The speech model didn't load — check Settings");
    }

    void theStatusNamesWhatStandsInTheWay()
    {
        QFETCH(DictationState, state);
        QFETCH(TalkMode, mode);
        QFETCH(std::optional<ShortcutRecovery>, recovery);
        QFETCH(bool, hotkeyReady);
        QFETCH(SpeechModelState, speech);
        QFETCH(QString, text);
        // The input has a sixth field for a missed practice. It is left out here, so these rows
        // describe a tutorial without one.
        QCOMPARE(FirstDictationTutorial::statusText({state, mode, recovery, hotkeyReady, speech}), text);
    }

    void aDictationIsJudgedByWhereItsWordsWent_data()
    {
        QTest::addColumn<QString>("textAfter");
        // This column and the next hold increases over the starting snapshot, not totals.
        QTest::addColumn<int>("dictationsAdded");
        QTest::addColumn<int>("notesAdded");
        QTest::addColumn<FirstDictationTutorial::PracticeOutcome>("outcome");
        using O = FirstDictationTutorial::PracticeOutcome;
        // The box went from "typed" to "typed hello there", and changed text means that the words
        // arrived.
        QTest::newRow("words in the box") << QStringLiteral("typed hello there") << 1 << 0 << O::reachedPracticeBox;
        // The box is unchanged, but the notes grew from 2 to 3 along with the dictations from 3 to
        // 4. This differs from the next row only in the note.
        QTest::newRow("a note was added") << QStringLiteral("typed") << 1 << 1 << O::wentToNotes;
        QTest::newRow("counted, box unchanged") << QStringLiteral("typed") << 1 << 0 << O::wentElsewhere;
        // Too short, empty, failed or cancelled.
        QTest::newRow("not counted") << QStringLiteral("typed") << 0 << 0 << O::nothingArrived;
    }

    void aDictationIsJudgedByWhereItsWordsWent()
    {
        QFETCH(QString, textAfter);
        QFETCH(int, dictationsAdded);
        QFETCH(int, notesAdded);
        QFETCH(FirstDictationTutorial::PracticeOutcome, outcome);
        // Starts with text, 3 dictations and 2 notes, so that the outcome must come from the
        // change and not from a box or count that is merely non-zero. The second row, for example,
        // ends as "typed", 4 and 3.
        const FirstDictationTutorial::PracticeSnapshot started {QStringLiteral("typed"), 3, 2};
        QCOMPARE(FirstDictationTutorial::practiceOutcome(
                     started, {textAfter, started.dictationCount + dictationsAdded, started.noteCount + notesAdded}),
            outcome);
    }

    void aMissedPracticeIsNamedOnceNothingElseStandsInTheWay_data()
    {
        QTest::addColumn<FirstDictationTutorial::PracticeOutcome>("missed");
        QTest::addColumn<SpeechModelState>("speech");
        QTest::addColumn<QString>("text");
        using O = FirstDictationTutorial::PracticeOutcome;
        QTest::newRow("went to the notes")
            << O::wentToNotes << SpeechModelState::ready
            << QStringLiteral("That one went to your notes — use your talk shortcut to try it here");
        QTest::newRow("went to another window")
            << O::wentElsewhere << SpeechModelState::ready
            << QStringLiteral("Your words went to another window — click into the practice box and try again");
        QTest::newRow("nothing arrived") << O::nothingArrived << SpeechModelState::ready
                                         << QStringLiteral(
                                                "No words came through — try again and speak a little longer");
        // The same outcome as the row above, but the failed model explains it better and takes the
        // line.
        QTest::newRow("a failed model says so first")
            << O::nothingArrived << SpeechModelState::failed
            << QStringLiteral("The speech model didn't load — check Settings");
    }

    void aMissedPracticeIsNamedOnceNothingElseStandsInTheWay()
    {
        QFETCH(FirstDictationTutorial::PracticeOutcome, missed);
        QFETCH(SpeechModelState, speech);
        QFETCH(QString, text);
        // Idle, without a recovery and with the shortcut ready, so only the model state can still
        // outrank the missed outcome.
        QCOMPARE(FirstDictationTutorial::statusText(
                     {DictationState::idle, TalkMode::hold, std::nullopt, true, speech, std::optional(missed)}),
            text);
    }

    // A capture-notes dictation made during the practice: no success, the line says where it
    // went, and the next recording shows the listening line again.
    void aDictationIntoTheNotesIsNamedAndTheUserCanTryAgain()
    {
        TutorialFixture fixture;
        AppModel& model = fixture.home.model();
        // Both obstacles are cleared first; otherwise the line would name the shortcut or the
        // model and never get to the missed practice.
        model.setHotkeyReady(true);
        model.setSpeechModelState(SpeechModelState::ready);
        QSignalSpy reached(&fixture.tutorial, &FirstDictationTutorial::dictationReachedPracticeBox);
        model.setState(DictationState::recording);
        model.setState(DictationState::transcribing);
        model.recordTranscript(QStringLiteral("a note"), std::nullopt, 1);
        // The note and the counted transcript must both be in before the state returns to idle,
        // since that is when the practice is judged. The box is still empty, so the outcome is the
        // notes.
        fixture.home.notes.addNote(QStringLiteral("a note"), std::nullopt, std::nullopt);
        model.setState(DictationState::idle);
        QCOMPARE(reached.count(), 0);
        QCOMPARE(fixture.tutorial.statusLabel()->text(),
            QStringLiteral("That one went to your notes — use your talk shortcut to try it here"));
        // A new recording outranks the message about the missed practice, so the listening line
        // replaces it at once.
        model.setState(DictationState::recording);
        QCOMPARE(fixture.tutorial.statusLabel()->text(),
            QStringLiteral("Listening — release the shortcut when you're done"));
        // Plays the part of the paste. No transcript is recorded in this round, so the changed box
        // alone is enough for the signal.
        fixture.tutorial.practiceBox()->insertPlainText(QStringLiteral("in the box"));
        model.setState(DictationState::idle);
        // One signal for two practices: the first one, which went to the notes, added none.
        QCOMPARE(reached.count(), 1);
    }

    void theLineFollowsTheModel()
    {
        TutorialFixture fixture;
        AppModel& model = fixture.home.model();
        // The line reads as ready only when the shortcut and the model both are, so both are set
        // before the first comparison.
        model.setHotkeyReady(true);
        model.setSpeechModelState(SpeechModelState::ready);
        QCOMPARE(fixture.tutorial.statusLabel()->text(), QStringLiteral("Ready when you are"));
        QCOMPARE(fixture.tutorial.statusLabel()->color(), Theme::graphiteMuted);
        model.setState(DictationState::warmingUp);
        // The accessor's type does not offer fill(), hence the cast. It is unchecked and relies on
        // the dot being a RoundedPanel.
        QCOMPARE(static_cast<RoundedPanel*>(fixture.tutorial.statusDot())->fill(), Theme::amber);
        model.setState(DictationState::recording);
        QCOMPARE(static_cast<RoundedPanel*>(fixture.tutorial.statusDot())->fill(), Theme::forestBright);
        QCOMPARE(fixture.tutorial.statusLabel()->color(), Theme::forest);
        // The placeholder follows the recording as well, as long as the box is empty.
        QCOMPARE(fixture.tutorial.placeholder()->text(), QStringLiteral("Listening…"));
        fixture.home.render(QStringLiteral("tutorial-recording"));
    }

    void theStepsAreWordedForTheTalkMode()
    {
        TutorialFixture fixture;
        // The list counts from 0, so index 1 is the second step. The fixture's model starts in
        // hold mode.
        QCOMPARE(fixture.tutorial.stepTexts()[1]->text(), QStringLiteral("Hold your shortcut and speak naturally."));
        // Changed after the tutorial was built: the existing labels must take the new wording.
        // Both the second and the third step depend on the mode.
        fixture.home.model().setTalkMode(TalkMode::toggle, Hotkey::Slot::talk);
        QCOMPARE(
            fixture.tutorial.stepTexts()[1]->text(), QStringLiteral("Press your shortcut once and speak naturally."));
        QCOMPARE(fixture.tutorial.stepTexts()[2]->text(),
            QStringLiteral("Press it again — your words appear where your cursor is."));
    }

    void oneChipPerKeyOfTheShortcut()
    {
        TutorialFixture fixture;
        const Hotkey& hotkey = fixture.home.model().talkHotkey();
        // Read from the model, so the test holds for whatever shortcut the fixture has. A plus
        // stands between neighbouring chips: three keys give three chips and two pluses.
        const qsizetype keys = hotkey.displayKeys().size();
        QCOMPARE(fixture.tutorial.shortcutChips()->findChildren<QWidget*>(QStringLiteral("keyChip")).size(), keys);
        QCOMPARE(fixture.tutorial.shortcutChips()->findChildren<QWidget*>(QStringLiteral("chipPlus")).size(), keys - 1);
        QCOMPARE(fixture.tutorial.shortcutChips()->accessibleName(),
            QStringLiteral("Your shortcut is ") + hotkey.accessibleDisplayString());
    }

    void anyTextHidesThePlaceholder()
    {
        TutorialFixture fixture;
        QVERIFY(fixture.tutorial.placeholder()->isVisible());
        QCOMPARE(fixture.tutorial.placeholder()->text(), QStringLiteral("Your words will appear here"));
        // A single space already counts as text; the box content is not trimmed for this decision.
        fixture.tutorial.practiceBox()->setPlainText(QStringLiteral(" "));
        QVERIFY(!fixture.tutorial.placeholder()->isVisible());
        // Recording changes the wording of the placeholder, but must not bring it back over text
        // in the box.
        fixture.home.model().setState(DictationState::recording);
        QVERIFY(!fixture.tutorial.placeholder()->isVisible());
    }

    void thePracticeBoxTakesFocusAfterTheDelay()
    {
        TutorialFixture fixture;
        // A widget has focus only inside the active window, so the window is activated by hand
        // before the clock moves.
        QApplication::setActiveWindow(&fixture.tutorial);
        QVERIFY(!fixture.tutorial.practiceBox()->hasFocus());
        // Stops 0.1 seconds short of the delay, where the box must still be without focus; the
        // next step of 0.1 completes it.
        fixture.home.app.base.main.advance(FirstDictationTutorial::focusDelaySeconds - 0.1);
        QVERIFY(!fixture.tutorial.practiceBox()->hasFocus());
        fixture.home.app.base.main.advance(0.1);
        QVERIFY(fixture.tutorial.practiceBox()->hasFocus());
        fixture.home.render(QStringLiteral("tutorial-practice"));
    }

    void shownInSuccessNoSkipAndNoFocus()
    {
        TutorialFixture fixture(true);
        QVERIFY(!fixture.tutorial.skipButton()->isVisible());
        QVERIFY(fixture.tutorial.startButton()->isVisible());
        QCOMPARE(fixture.tutorial.titleLabel()->text(), QStringLiteral("That was dictation!"));
        QCOMPARE(fixture.tutorial.border(), Theme::forest.at(0.3));
        // Gives a focus request due within this second the chance to run; in the success view none
        // may take effect.
        fixture.home.app.base.main.advance(1);
        QVERIFY(!fixture.tutorial.practiceBox()->hasFocus());
        // The start button ends the tour through the same callback as the skip button in the
        // practice view.
        QTest::mouseClick(fixture.tutorial.startButton(), Qt::LeftButton);
        QCOMPARE(fixture.done, 1);
    }

    // The success view replaces the practice box: the words that arrived stay on screen with it.
    void theDictatedWordsStayWithTheSuccess()
    {
        TutorialFixture fixture;
        // The text ends in a space, which the success view trims. It is set before the switch
        // because the view shows what the box held.
        fixture.tutorial.practiceBox()->setPlainText(QStringLiteral("Talking is about three times faster. "));
        fixture.tutorial.setSuccess(true);
        auto* words = fixture.tutorial.findChild<ThemeLabel*>(QStringLiteral("tutorialDictatedWords"));
        QVERIFY(words->isVisible());
        QCOMPARE(words->text(), QStringLiteral("Talking is about three times faster."));
        ControlPagesFixture::render(fixture.tutorial, QStringLiteral("tutorial-success"));
    }

    // History starts off: the card says so instead of promising that every dictation is kept.
    void theHistoryTipSaysWhatHistoryDoes()
    {
        TutorialFixture fixture(true);
        AppModel& model = fixture.home.model();
        // Looked up once and read after both switches, so the label has to be updated in place;
        // rebuilding it would leave this pointer dangling.
        auto* tip = fixture.tutorial.findChild<QWidget*>(QStringLiteral("historyTip"))->findChild<ThemeLabel*>();
        // Set explicitly, so the test does not depend on the setting the model starts with.
        model.setHistoryEnabled(false);
        QVERIFY(tip->text().startsWith(QStringLiteral("History is off")));
        model.setHistoryEnabled(true);
        QCOMPARE(tip->text(), QStringLiteral("Every dictation is saved in History, so nothing you say gets lost."));
    }

    void skipEndsTheTour()
    {
        TutorialFixture fixture;
        QCOMPARE(fixture.tutorial.skipButton()->accessibleName(), QStringLiteral("Skip the tutorial"));
        QTest::mouseClick(fixture.tutorial.skipButton(), Qt::LeftButton);
        // The callback is the tutorial's only report that the user is finished, and one click must
        // run it exactly once.
        QCOMPARE(fixture.done, 1);
    }
};

QTEST_MAIN(TestFirstDictationTutorial)
#include "TestFirstDictationTutorial.moc"
