/*
 * Runs a RecordingHUD through dictation states, notices, drags and screen changes, and checks the
 * phase, labels, sounds, panel position and log lines that result. Each test builds its own Rig,
 * feeds it states through update(), and moves time by hand, so a delay is checked by stepping to
 * just before and just after it. Work the HUD puts off runs when the test advances the queue,
 * which is why many checks come after an advance, even one of 0 seconds. Expected positions rest
 * on the two-screen layout, whose environment setting must exist before the application object
 * does.
 */
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/HUD/HUDLabels.h"
#include "UI/HUD/HUDPanel.h"
#include "UI/HUD/HUDSettingsKeys.h"
#include "UI/HUD/HUDView.h"
#include "UI/HUD/RecordingHUD.h"

#include "Fakes/FakeHUDSoundPlayer.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "support/StartupEnvironment.h"
#include "support/TestFixtures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Qt Test can carry these types in data tables through addColumn and QFETCH once they are declared
// as metatypes. The macro has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(DictationState)
Q_DECLARE_METATYPE(HUDPhase)
Q_DECLARE_METATYPE(HUDMode)
Q_DECLARE_METATYPE(std::optional<QString>)

using D = DictationState;
using P = HUDPhase;

namespace {

// Two offscreen screens side by side: "left" 1440 × 900 and "right" 1280 × 800.
const StartupEnvironment twoScreens {{"QT_QPA_PLATFORM",
    "offscreen:configfile=" + TestFixtures::path(QStringLiteral("hud/two-screens.json")).toLocal8Bit()}};

// One indicator with a hand-driven queue and clock, fake sounds and an empty defaults file.
struct Rig
{
    // Members are built in this order and destroyed in reverse. The directory must exist before
    // defaults asks it for a path, and hud comes last so that it goes first, while the queue,
    // clock and sounds it was given are still alive.
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("defaults.json"))};
    ManualMainQueue queue;
    ManualClock clock;
    FakeHUDSoundPlayer sounds;
    QPointF pointer {100, 100};
    std::unique_ptr<RecordingHUD> hud;

    // With resting false, the pill is switched off in the defaults before the HUD is built, so the
    // HUD finds the setting from its first moment.
    explicit Rig(bool resting = true)
    {
        if (!resting)
            defaults.setBoolean(HUDSettingsKeys::restingEnabled, false);
        // The lambda captures this and reads pointer at call time, so a test may move the pointer
        // after construction. The Rig must therefore stay at its address.
        hud = std::make_unique<RecordingHUD>(
            RecordingHUD::Services {queue, clock, defaults, sounds, nullptr, [this] { return pointer; }});
    }

    // The clock moves before the queue, so a job that becomes due in this step already reads the
    // new time. Calling queue.advance(0) directly runs what is due now without moving the clock.
    void advance(double seconds)
    {
        clock.advance(seconds);
        queue.advance(seconds);
    }

    // The states of one successful dictation, each held for `hold` seconds.
    void dictate(double hold = 0.2)
    {
        // Three of the four states count as working, so hold = 0.05 gives 0.15 s of working, 0.2
        // gives 0.6 s and 0.4 gives 1.2 s. The pill needs about 0.35 s before it may celebrate.
        // The loop stops in inserting; the caller sends idle to end the dictation.
        for (D state : {D::recording, D::transcribing, D::formatting, D::inserting}) {
            hud->update(state, HUDMode::dictation);
            advance(hold);
        }
    }

    HUDPhase phase() const { return hud->model().phase(); }
};

} // namespace

// Qt Test runs the private slots as tests and takes the rows for a test from the slot of the same
// name with _data added. A new test must be declared here to run. Because this Q_OBJECT class
// lives in a .cpp file, the .moc include at the end is needed.
class TestRecordingHUD : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test and each data row. If the screen setup did not take
    // effect, the test stops here instead of failing later on a puzzling coordinate.
    void init() { QVERIFY(QGuiApplication::screens().size() == 2); }
    void launchShowsTheRestingPillUnderThePointer();
    void statesMapOntoPhases_data();
    void statesMapOntoPhases();
    void successCelebratesAfterTheWorkingPillHadItsTime();
    void aNewRecordingCancelsThePendingCelebration();
    void busyPressIsAnswered_data();
    void busyPressIsAnswered();
    void tapStartedRecordingSaysHowToStop();
    void failedPasteShowsTheBeatWithoutReward();
    void screenChangeKeepsTheFailedPaste();
    void noticesHoldForTheirTime_data();
    void noticesHoldForTheirTime();
    void withoutRestingThePanelIsParked_data();
    void withoutRestingThePanelIsParked();
    void soundsOffPlaysNothing();
    void sessionFlagsNeedTheRightMode();
    void savedOriginPlacesThePanelOnItsScreen();
    void draggedToTheTopDocksThereAndIsRemembered();
    void lostScreenFallsBackToTheDefaultPlace();
    void recoveryAnchorNeedsALaidOutPill();
    void logsWhereThePanelShowed();
};

void TestRecordingHUD::launchShowsTheRestingPillUnderThePointer()
{
    Rig rig;
    // x = 2000 lies on the right screen, which spans 1440 to 2720, so the pointer decides the
    // screen here.
    rig.pointer = QPointF(2000, 400);
    rig.hud->prepare();
    QCOMPARE(rig.phase(), P::resting);
    QVERIFY(rig.hud->model().visible());
    // The panel is 320 × 108 and pos() is its top left corner, so half its width comes off the
    // screen's centre: x = 1440 + 640 − 160 = 1920 and y = 800 − 88 − 108 = 604.
    HUDPanel* panel = rig.hud->panel();
    QVERIFY(panel && panel->isVisible());
    // Centred on the right screen, 88 px above its bottom.
    QCOMPARE(panel->pos(), QPoint(1440 + 640 - 160, 800 - 88 - 108));
    QCOMPARE(rig.hud->model().dockEdge(), HUDDockEdge::bottom);
    // The window takes no focus and passes clicks outside the pill.
    QVERIFY(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    // The resting pill is 40 × 8 at (140, 50) within the panel. A 4 px margin on all sides gives a
    // clickable area of 48 × 16 at (136, 46).
    QCOMPARE(panel->inputRegion(), QRegion(QRectF(140 - 4, 50 - 4, 48, 16).toAlignedRect()));
}

void TestRecordingHUD::statesMapOntoPhases_data()
{
    QTest::addColumn<DictationState>("state");
    QTest::addColumn<HUDPhase>("phase");
    QTest::newRow("recording") << D::recording << P::listening;
    QTest::newRow("warming up") << D::warmingUp << P::warmingUp;
    QTest::newRow("transcribing") << D::transcribing << P::working;
    QTest::newRow("formatting") << D::formatting << P::working;
    QTest::newRow("inserting") << D::inserting << P::working;
}

void TestRecordingHUD::statesMapOntoPhases()
{
    QFETCH(DictationState, state);
    QFETCH(HUDPhase, phase);
    Rig rig;
    // The level starts above zero so that the later check for 0.0 proves that update() resets it.
    // There is no prepare() here: update() has to bring up the panel by itself.
    rig.hud->signals().setLevel(0.7);
    rig.hud->update(state, HUDMode::captureNotes);
    QCOMPARE(rig.phase(), phase);
    QCOMPARE(rig.hud->model().raw(), state);
    QCOMPARE(rig.hud->model().mode(), HUDMode::captureNotes);
    QCOMPARE(rig.hud->signals().level(), 0.0);
    // Shown once the panel was placed.
    rig.queue.runPending();
    QVERIFY(rig.hud->model().visible());
    // The start sound belongs to recording alone; warming up and the working states stay silent.
    QCOMPARE(rig.sounds.calls, state == D::recording ? QStringList {"play Deep 0.55"} : QStringList {});
}

void TestRecordingHUD::successCelebratesAfterTheWorkingPillHadItsTime()
{
    Rig rig;
    rig.hud->prepare();
    rig.hud->update(D::recording, HUDMode::dictation);
    // The same state sent twice must not start the recording again: the sound list below holds a
    // single start sound.
    rig.hud->update(D::recording, HUDMode::dictation);
    rig.advance(1);
    rig.hud->update(D::transcribing, HUDMode::dictation);
    rig.advance(0.1);
    rig.hud->update(D::formatting, HUDMode::dictation);
    rig.advance(0.1);
    rig.hud->update(D::inserting, HUDMode::dictation);
    rig.advance(0.05);
    // Moving between the working states does not restart their time: 0.1 + 0.1 + 0.05 = 0.25 s.
    // Going idle leaves the phase at working until 0.35 s is reached, so 0.34 s is too early and
    // 0.36 s is enough.
    rig.hud->update(D::idle, HUDMode::dictation);
    // 0.25 s in working so far: 0.1 s to go.
    rig.advance(0.09);
    QCOMPARE(rig.phase(), P::working);
    QCOMPARE(rig.sounds.calls, QStringList {"play Deep 0.55"});
    rig.advance(0.02);
    // The parentheses around the braces keep the preprocessor from splitting the list at its comma
    // into extra macro arguments.
    QCOMPARE(rig.sounds.calls, QStringList({"play Deep 0.55", "play Lift 0.7"}));
    QCOMPARE(rig.phase(), P::resting);
    QVERIFY(rig.hud->model().celebration());
    // The next two steps bracket the end of the celebration: it is still set after 1.2 s and gone
    // 0.06 s later.
    rig.advance(1.2);
    QVERIFY(rig.hud->model().celebration());
    rig.advance(0.06);
    QVERIFY(!rig.hud->model().celebration());

    // A pill that was long enough in working celebrates on the next turn.
    rig.dictate(0.4);
    // 1.2 s of working is past the minimum, so nothing is left to wait for and advance(0) is
    // enough. Checking the last sound works because this dictation's own start sound would be last
    // if the reward had not played.
    rig.hud->update(D::idle, HUDMode::dictation);
    rig.queue.advance(0);
    QCOMPARE(rig.sounds.calls.last(), QStringLiteral("play Lift 0.7"));
}

void TestRecordingHUD::aNewRecordingCancelsThePendingCelebration()
{
    Rig rig;
    rig.hud->prepare();
    // 0.15 s of working leaves the celebration waiting for another 0.2 s. The new recording
    // arrives within that time, and the 1 s advance would set off the celebration if it were still
    // queued.
    rig.dictate(0.05);
    rig.hud->update(D::idle, HUDMode::dictation);
    rig.hud->update(D::recording, HUDMode::dictation);
    rig.advance(1);
    QCOMPARE(rig.sounds.calls, QStringList({"play Deep 0.55", "play Deep 0.55"}));
    QVERIFY(!rig.hud->model().celebration());
    QCOMPARE(rig.phase(), P::listening);

    // A failure after a successful insert replaces the celebration too.
    rig.dictate(0.05);
    rig.hud->update(D::idle, HUDMode::dictation);
    // The failure must come after idle, while the celebration is still waiting. Its notice lasts 4
    // s, so it is still showing after the 1 s advance, and the sound check covers both halves of
    // the test.
    rig.hud->showFailure(DictationFailure::insertionFailed);
    rig.advance(1);
    QVERIFY(!rig.sounds.calls.contains(QStringLiteral("play Lift 0.7")));
    QCOMPARE(rig.phase(), P::failure);
}

void TestRecordingHUD::busyPressIsAnswered_data()
{
    QTest::addColumn<HUDMode>("mode");
    QTest::addColumn<D>("state");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::newRow("transcribing") << HUDMode::dictation << D::transcribing
                                  << std::optional<QString>(QStringLiteral("Transcribing…"));
    QTest::newRow("pasting") << HUDMode::dictation << D::inserting
                             << std::optional<QString>(QStringLiteral("Pasting…"));
    QTest::newRow("a note being tidied says so already")
        << HUDMode::captureNotes << D::transcribing << std::optional<QString>(QStringLiteral("Tidying up your note…"));
    // An empty optional means that the pill shows no text at all, which differs from an empty
    // string.
    QTest::newRow("listening is no busy state") << HUDMode::dictation << D::recording << std::optional<QString>();
}

// The minimal pill shows no text while it works; a press that the dictation ignores makes it
// say what it is busy with, for a moment or until the next state.
void TestRecordingHUD::busyPressIsAnswered()
{
    QFETCH(HUDMode, mode);
    QFETCH(D, state);
    QFETCH(std::optional<QString>, answer);
    Rig rig;
    rig.hud->model().setSpeechModelState(SpeechModelState::ready);
    rig.hud->prepare();
    rig.hud->update(D::recording, mode);
    rig.hud->update(state, mode);
    rig.hud->noteBusyPress();
    QCOMPARE(HUDLabels::label(rig.hud->model()), answer);

    // Advancing by exactly the hint's length is enough to end it; no extra margin is needed.
    rig.advance(RecordingHUD::busyHintSeconds);
    // The label expected once the hint is over. Capturing a note shows its text without a press,
    // so it stays; dictation goes back to no text.
    const std::optional<QString> resting = mode == HUDMode::captureNotes ? answer : std::nullopt;
    QCOMPARE(HUDLabels::label(rig.hud->model()), resting);

    // No time passes after this second press, so it is the change of state that clears the flag,
    // not the timer.
    rig.hud->noteBusyPress();
    rig.hud->update(D::formatting, mode);
    QCOMPARE(rig.hud->model().busyPressed(), false);
}

// A recording that a tap started (the desktop told of no hold) says, in every style, that the next
// tap ends it; the hint goes with that recording.
void TestRecordingHUD::tapStartedRecordingSaysHowToStop()
{
    Rig rig;
    rig.hud->model().setSpeechModelState(SpeechModelState::ready);
    rig.hud->prepare();
    // No recording is running yet, so the note is ignored rather than kept for the next one.
    rig.hud->noteTapToStop();
    QVERIFY(!rig.hud->model().tapToStop());
    rig.hud->update(D::recording, HUDMode::dictation);
    QCOMPARE(HUDLabels::label(rig.hud->model()), std::nullopt);
    rig.hud->noteTapToStop();
    QCOMPARE(HUDLabels::label(rig.hud->model()), std::optional(QStringLiteral("Listening · tap again to stop")));

    // Leaving recording drops the hint. The next recording then shows its mode's own text, which
    // proves that nothing was carried over, until a new note is made.
    rig.hud->update(D::transcribing, HUDMode::dictation);
    QVERIFY(!rig.hud->model().tapToStop());
    rig.hud->update(D::idle, HUDMode::dictation);
    rig.hud->update(D::recording, HUDMode::captureNotes);
    QCOMPARE(HUDLabels::label(rig.hud->model()), std::optional(QStringLiteral("Catching that thought…")));
    rig.hud->noteTapToStop();
    QCOMPARE(HUDLabels::label(rig.hud->model()), std::optional(QStringLiteral("Capturing · tap again to stop")));
}

void TestRecordingHUD::failedPasteShowsTheBeatWithoutReward()
{
    Rig rig;
    rig.hud->prepare();
    rig.dictate();
    // The note must arrive while the dictation is still inserting, before idle ends the session;
    // dictate() stops at exactly that point. Idle then leads to the failure phase instead of the
    // celebration.
    rig.hud->notePasteFailed();
    rig.hud->update(D::idle, HUDMode::dictation);
    QCOMPARE(rig.phase(), P::failure);
    // This short failure carries no message, unlike one raised through showFailure().
    QVERIFY(!rig.hud->model().failureMessage());
    // 2.19 s and then 2.21 s bracket a hold of 2.2 s, shorter than the 4 s of a failure with a
    // message.
    rig.advance(2.19);
    QCOMPARE(rig.phase(), P::failure);
    rig.advance(0.02);
    QCOMPARE(rig.phase(), P::resting);
    QCOMPARE(rig.sounds.calls, QStringList {"play Deep 0.55"});
    QVERIFY(!rig.hud->model().celebration());
}

void TestRecordingHUD::screenChangeKeepsTheFailedPaste()
{
    Rig rig;
    rig.hud->prepare();
    rig.dictate();
    rig.hud->notePasteFailed();
    // Kept as an address to compare with. The screen change replaces the panel, so this pointer
    // must not be dereferenced afterwards.
    HUDPanel* before = rig.hud->panel();
    rig.hud->handleScreensChanged();
    QVERIFY(rig.hud->panel() && rig.hud->panel() != before);
    // The phase and the session's paste flag both outlive the old panel; without the flag, the
    // idle below would celebrate.
    QCOMPARE(rig.phase(), P::working);
    QVERIFY(rig.hud->pasteFailedForCurrentSession());
    rig.hud->update(D::idle, HUDMode::dictation);
    // 1 s is long enough for a wrongly queued celebration to run, yet shorter than the 2.2 s for
    // which the failure shows.
    rig.advance(1);
    // Not celebrated as pasted.
    QCOMPARE(rig.phase(), P::failure);
    QCOMPARE(rig.sounds.calls, QStringList {"play Deep 0.55"});

    // During recording the start sound plays again; when idle the resting pill comes back.
    rig.hud->update(D::recording, HUDMode::dictation);
    // The count of three is made up of the first dictation, the new recording and this rebuild.
    // The earlier rebuild, during inserting, added none.
    rig.hud->handleScreensChanged();
    QCOMPARE(rig.phase(), P::listening);
    QCOMPARE(rig.sounds.calls.count(QStringLiteral("play Deep 0.55")), 3);
    rig.hud->update(D::idle, HUDMode::dictation);
    rig.hud->handleScreensChanged();
    QCOMPARE(rig.phase(), P::resting);
}

void TestRecordingHUD::noticesHoldForTheirTime_data()
{
    QTest::addColumn<bool>("failure");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<HUDPhase>("phase");
    QTest::newRow("failure") << true << 4.0 << P::failure;
    QTest::newRow("empty result") << false << 1.5 << P::empty;
}

void TestRecordingHUD::noticesHoldForTheirTime()
{
    QFETCH(bool, failure);
    QFETCH(double, seconds);
    QFETCH(HUDPhase, phase);
    Rig rig;
    rig.hud->prepare();
    rig.hud->update(D::recording, HUDMode::dictation);
    // Going idle straight from recording, with no insert, earns no celebration, so the notice that
    // follows has nothing to compete with.
    rig.hud->update(D::idle, HUDMode::dictation);
    if (failure)
        rig.hud->showFailure(DictationFailure::transcriptionFailed);
    else
        rig.hud->showEmptyResult();
    QCOMPARE(rig.phase(), phase);
    QCOMPARE(rig.hud->model().failureMessage().has_value(), failure);
    // A hold of 4 s is checked at 3.99 s and 4.01 s, one of 1.5 s at 1.49 s and 1.51 s.
    rig.advance(seconds - 0.01);
    QCOMPARE(rig.phase(), phase);
    rig.advance(0.02);
    QCOMPARE(rig.phase(), P::resting);
}

void TestRecordingHUD::withoutRestingThePanelIsParked_data()
{
    QTest::addColumn<bool>("confetti");
    QTest::addColumn<double>("parkAfter");
    // The window has to stay up until the confetti is over, hence 1.25 s; without confetti a
    // shorter 0.45 s is enough.
    QTest::newRow("with confetti") << true << 1.25;
    QTest::newRow("confetti off") << false << 0.45;
}

void TestRecordingHUD::withoutRestingThePanelIsParked()
{
    QFETCH(bool, confetti);
    QFETCH(double, parkAfter);
    Rig rig(false);
    // Set after the HUD was built but before prepare(), so the HUD has to pick up the value later
    // than its construction.
    rig.defaults.setBoolean(HUDSettingsKeys::confettiEnabled, confetti);
    rig.hud->prepare();
    QCOMPARE(rig.phase(), P::hidden);
    QVERIFY(!rig.hud->panel()->isVisible());
    rig.dictate(0.4);
    QVERIFY(rig.hud->panel()->isVisible());
    rig.hud->update(D::idle, HUDMode::dictation);
    rig.queue.advance(0);
    // The model's visibility and the window's are separate: the pill is gone at once, while the
    // panel stays on screen for the rest of parkAfter.
    QVERIFY(!rig.hud->model().visible());
    QCOMPARE(rig.hud->model().celebration().has_value(), confetti);
    rig.advance(parkAfter - 0.01);
    QVERIFY(rig.hud->panel()->isVisible());
    rig.advance(0.02);
    QCOMPARE(rig.phase(), P::hidden);
    QVERIFY(!rig.hud->panel()->isVisible());
    // A parked panel must leave no area that takes clicks.
    QVERIFY(rig.hud->panel()->inputRegion().isEmpty());
}

void TestRecordingHUD::soundsOffPlaysNothing()
{
    Rig rig;
    rig.defaults.setBoolean(HUDSettingsKeys::soundEnabled, false);
    rig.hud->prepare();
    rig.dictate(0.4);
    rig.hud->update(D::idle, HUDMode::dictation);
    // The celebration starts on the first turn, since 1.2 s were spent working, and is still
    // running 1 s later. Turning sounds off must not take the visual reward away.
    rig.advance(1);
    QVERIFY(rig.sounds.calls.isEmpty());
    QVERIFY(rig.hud->model().celebration());
}

void TestRecordingHUD::sessionFlagsNeedTheRightMode()
{
    QCOMPARE(RecordingHUD::modeFor(DictationDestination::insert()), HUDMode::dictation);
    QCOMPARE(RecordingHUD::modeFor(DictationDestination::bubble()), HUDMode::captureNotes);
    QCOMPARE(RecordingHUD::modeFor(DictationDestination::day(DayVoiceTarget::plan)), HUDMode::captureNotes);
    Rig rig;
    // Before the first update() there is no session to mark. Later, in captureNotes, a failed
    // paste is still refused while a saved capture is accepted.
    rig.hud->notePasteFailed();
    QVERIFY(!rig.hud->pasteFailedForCurrentSession());
    rig.hud->update(D::inserting, HUDMode::captureNotes);
    rig.hud->notePasteFailed();
    QVERIFY(!rig.hud->pasteFailedForCurrentSession());
    rig.hud->noteCaptureSaved();
    QVERIFY(rig.hud->captureSavedForCurrentSession());

    Rig bare;
    // Setting the mode on the model alone starts no session, so the flag is refused even though
    // the mode is right.
    bare.hud->model().setMode(HUDMode::captureNotes);
    bare.hud->noteCaptureSaved();
    QVERIFY(!bare.hud->captureSavedForCurrentSession());

    // A saved capture celebrates even when the dictation did not end in inserting.
    rig.hud->update(D::transcribing, HUDMode::captureNotes);
    rig.advance(0.4);
    // The session goes idle from transcribing after 0.4 s, so the saved flag set earlier is what
    // earns the celebration, not an insert.
    rig.hud->update(D::idle, HUDMode::captureNotes);
    rig.queue.advance(0);
    QVERIFY(rig.hud->model().celebration());
}

void TestRecordingHUD::savedOriginPlacesThePanelOnItsScreen()
{
    Rig rig;
    // The pointer stays at (100, 100) on the left screen, so landing on the right one shows that
    // the saved origin outranks the pointer.
    RecordingHUD::saveOrigin(rig.defaults, QPointF(1500, -40));
    rig.hud->prepare();
    HUDPanel* panel = rig.hud->panel();
    QCOMPARE(rig.hud->model().dockEdge(), HUDDockEdge::top);
    // Pulled down until the resting pill keeps 20 px from the top of the right screen.
    const QRectF pill = panel->view().currentLayout().pill.translated(panel->pos());
    QCOMPARE(pill.center().y(), 20.0);
    QVERIFY(QRectF(1440, 0, 1280, 800).contains(pill));
    QCOMPARE(panel->screen(), QGuiApplication::screens().at(1));
}

void TestRecordingHUD::draggedToTheTopDocksThereAndIsRemembered()
{
    Rig rig;
    rig.pointer = QPointF(10, 10);
    rig.hud->update(D::recording, HUDMode::dictation);
    HUDPanel* panel = rig.hud->panel();
    HUDView& view = panel->view();
    // A point inside the pill, 6 px from its left and 18 px from its top, in view coordinates.
    // Adding the panel's position turns it into the global start of the drag.
    const QPointF grab = view.currentLayout().pill.topLeft() + QPointF(6, 18);
    // The local position is worked out anew for each event because the panel moves under the
    // pointer. On release, buttons() no longer holds the released button, as in a real Qt event.
    // Posted events are flushed so that one step is finished before the next begins.
    const auto send = [&](QEvent::Type type, QPointF global) {
        QMouseEvent event(type, view.mapFromGlobal(global), global, Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QCoreApplication::sendEvent(&view, &event);
        QCoreApplication::sendPostedEvents();
    };
    const QPointF start = QPointF(panel->pos()) + grab;
    send(QEvent::MouseButtonPress, start);
    send(QEvent::MouseMove, QPointF(700, 300));
    // If the pill merely followed the pointer, its top would end at 5 − 18 = −13, off the screen.
    // The check below demands that it lies wholly on the left screen.
    send(QEvent::MouseMove, QPointF(700, 5));
    send(QEvent::MouseButtonRelease, QPointF(700, 5));
    QCOMPARE(rig.hud->model().dockEdge(), HUDDockEdge::top);
    const QRectF pill = view.currentLayout().pill.translated(panel->pos());
    QVERIFY2(QRectF(0, 0, 1440, 900).contains(pill), qPrintable(QStringLiteral("%1,%2").arg(pill.x()).arg(pill.y())));
    // After the wait the edge must still be top, and the stored origin must match where the panel
    // came to rest.
    rig.advance(0.3);
    QCOMPARE(rig.hud->model().dockEdge(), HUDDockEdge::top);
    const auto saved = RecordingHUD::savedOrigin(rig.defaults);
    QVERIFY(saved);
    QCOMPARE(saved->toPoint(), panel->pos());

    // The next launch puts the resting pill back there, 20 px clear of the top.
    Rig next;
    // The second Rig has its own empty defaults file, so the origin has to be carried over by
    // hand. Only x is compared with the old panel; the vertical place is checked through the
    // resting pill's centre.
    RecordingHUD::saveOrigin(next.defaults, *saved);
    next.hud->prepare();
    HUDPanel* restored = next.hud->panel();
    QCOMPARE(restored->pos().x(), panel->pos().x());
    QCOMPARE(restored->view().currentLayout().pill.translated(restored->pos()).center().y(), 20.0);
    QCOMPARE(next.hud->model().dockEdge(), HUDDockEdge::top);
}

void TestRecordingHUD::lostScreenFallsBackToTheDefaultPlace()
{
    Rig rig;
    // (5000, 5000) lies beyond both screens, so the panel goes to the pointer's screen at (560,
    // 704). The stored origin is left as it was, not overwritten by the fallback.
    RecordingHUD::saveOrigin(rig.defaults, QPointF(5000, 5000));
    rig.pointer = QPointF(10, 10);
    rig.hud->prepare();
    QCOMPARE(rig.hud->panel()->pos(), QPoint(720 - 160, 900 - 88 - 108));
    QCOMPARE(RecordingHUD::savedOrigin(rig.defaults), std::optional<QPointF>(QPointF(5000, 5000)));
    // Only one key: no saved origin.
    rig.defaults.remove(HUDSettingsKeys::originY);
    QVERIFY(!RecordingHUD::savedOrigin(rig.defaults));
}

void TestRecordingHUD::recoveryAnchorNeedsALaidOutPill()
{
    Rig rig;
    // Nothing has been shown yet, so there is no pill to anchor to and the result is empty.
    QVERIFY(!rig.hud->recoveryAnchor());
    rig.pointer = QPointF(10, 10);
    rig.dictate();
    const auto anchor = rig.hud->recoveryAnchor();
    QVERIFY(anchor);
    QCOMPARE(anchor->edge, HUDDockEdge::bottom);
    QCOMPARE(anchor->visibleFrame, QRectF(0, 0, 1440, 900));
    // The anchor is in screen coordinates. The pill sits at the middle of the 108 px high panel,
    // so its centre is 704 + 54 = 758, the same as 900 − 88 − 54.
    QCOMPARE(anchor->rect.center(), QPointF(720, 900 - 88 - 54));
}

void TestRecordingHUD::logsWhereThePanelShowed()
{
    // Created before the Rig so that it catches what the HUD logs from the start.
    LogCapture log;
    Rig rig;
    rig.pointer = QPointF(10, 10);
    rig.hud->update(D::recording, HUDMode::dictation);
    // 0.5 s takes the queue past the second entry, which is logged 0.4 s after the panel was
    // shown.
    rig.advance(0.5);
    // The match ends at appActive=, leaving its value open. On failure the captured lines are
    // printed.
    QVERIFY2(log.contains(QStringLiteral("mirvane: 🪟 HUD[shown] state=recording front=[?] appActive=")),
        qPrintable(log.lines().join('\n')));
    // Screen #0 is the left one, and the frame follows from its size: 720 − 160 = 560 and 900 − 88
    // − 108 = 704.
    QVERIFY(log.contains(QStringLiteral("screens=2 anchor=#0 panelScreen=#0 frame={{560, 704}, {320, 108}}")));
    QVERIFY(log.contains(QStringLiteral("HUD[settled+0.4s] state=recording")));
}

// The macro supplies main() and creates the QApplication there. Qt reads QT_QPA_PLATFORM at that
// moment, so twoScreens has to be a static object, built before main() runs, and not something set
// up inside a test.
QTEST_MAIN(TestRecordingHUD)
#include "TestRecordingHUD.moc"
