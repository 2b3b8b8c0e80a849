/*
 * Checks how HotkeySetup turns key events, shortcut commands and permission changes into dictation
 * calls, with fakes standing in for the event taps, permissions, desktop settings, host, clock and
 * main queue. Each test builds its own Fixture, puts stored shortcuts and fake states in place,
 * and then calls setupHotkey(), which reads them. Key events enter through the fake taps and reach
 * the host once the manual queue runs, so a test runs the queue before it compares host.calls.
 * Time moves only when a test advances it, which lets retry and repeat limits be checked to a
 * fraction of a second.
 */
#include "Input/EscapeMonitor.h"
#include "Input/HotkeyManager.h"
#include "Input/HotkeySetup.h"
#include "Input/InputSettingsKeys.h"
#include "Input/ModifierFlags.h"
#include "Input/ShortcutAction.h"
#include "Permissions/PermissionsManager.h"
#include "Platform/Events/KeyEvent.h"
#include "Platform/Events/KeyTable.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"

#include "Fakes/FakeAccessibilityPermission.h"
#include "Fakes/FakeDesktopSettings.h"
#include "Fakes/FakeEventTaps.h"
#include "Fakes/FakeMicrophonePermission.h"
#include "Fakes/FakeShortcutHost.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

constexpr quint64 control = ModifierFlag::control;
constexpr quint64 option = ModifierFlag::option;
constexpr quint64 command = ModifierFlag::command;
constexpr quint64 shift = ModifierFlag::shift;

// Declaration order matters here: members are built from top to bottom and destroyed in reverse.
// The permissions manager and the setup take references to members above them, so moving either
// one up would hand it objects that do not exist yet.
struct Fixture
{
    QTemporaryDir dir;
    // The file lies in a fresh temporary directory, so a test starts with no stored shortcuts and
    // cannot see what another one saved. The directory is declared first and therefore outlives
    // the defaults that use it.
    UserDefaults defaults {dir.filePath(QStringLiteral("defaults.json"))};
    ManualMainQueue queue;
    ManualClock clock;
    FakeEventTaps taps;
    FakeAccessibilityPermission accessibility;
    FakeMicrophonePermission microphone;
    FakeDesktopSettings settings;
    PermissionsManager permissions {accessibility, microphone, settings, queue, clock, defaults};
    FakeShortcutHost host;
    HotkeySetup setup {host, permissions, taps, queue, clock, defaults};

    // The setup is built with the host and the host needs the setup, so one direction of the cycle
    // can only be closed by pointer once both exist.
    Fixture()
    {
        host.permissions = &permissions;
        host.accessibility = &accessibility;
        host.setup = &setup;
        // Accessibility is granted by default; a test about a missing grant has to turn it off
        // before setupHotkey().
        accessibility.trusted = true;
    }

    // Moves the main queue and the clock together.
    void advance(double seconds)
    {
        // The clock moves before the queue, so that work falling due in this step reads the new
        // time and not the old one.
        clock.advance(seconds);
        queue.advance(seconds);
    }

    // Covers the three shortcut managers and the Esc monitor, which are the 4 live taps that other
    // tests count. The optional hold chord for talk is left out. Call it after setupHotkey().
    bool allInstalled() const
    {
        return setup.talkHotkeyManager()->isActive() && setup.captureNotesHotkeyManager()->isActive()
            && setup.pasteLastHotkeyManager()->isActive() && setup.escapeMonitor()->isInstalled();
    }
};

// Both Option keys carry the same modifier flag, so the key code alone tells them apart: 61 for
// the right one, 58 for the left one.
const Hotkey rightOption = Hotkey::modifierOnly(61, option);
const Hotkey leftOption = Hotkey::modifierOnly(58, option);
const Hotkey controlOptionV {9, control | option, QStringLiteral("V"), false};

} // namespace

// QTest columns and QFETCH carry values as QVariant, which needs these types registered. The macro
// has to stand outside any namespace, hence its place after the anonymous one.
Q_DECLARE_METATYPE(Hotkey)
Q_DECLARE_METATYPE(std::optional<Hotkey>)
Q_DECLARE_METATYPE(QList<Hotkey::Slot>)

class TestHotkeySetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first three columns are what is stored before setup, an empty optional meaning that
    // nothing is stored for that slot. The settled columns are what setup must publish, and
    // "saved" tells whether the repair is also written back to the defaults.
    void storedCollisionsAreRepaired_data()
    {
        QTest::addColumn<Hotkey>("talk");
        QTest::addColumn<std::optional<Hotkey>>("captureNotes");
        QTest::addColumn<std::optional<Hotkey>>("pasteLast");
        QTest::addColumn<Hotkey>("settledCaptureNotes");
        QTest::addColumn<Hotkey>("settledPasteLast");
        QTest::addColumn<bool>("saved");
        const Hotkey superV {9, command, QStringLiteral("V"), false};
        const Hotkey superShiftV {9, command | shift, QStringLiteral("V"), false};
        const Hotkey rightOptionK {40, option, QStringLiteral("K"), false};

        QTest::newRow("defaults") << rightOption << std::optional<Hotkey>() << std::optional<Hotkey>() << leftOption
                                  << controlOptionV << false;
        // Talk keeps right Option and capture notes gives way to its default, left Option. Paste
        // last had nothing stored, yet its default has to be readable from the defaults afterwards
        // too.
        QTest::newRow("capture notes on the talk modifier")
            << rightOption << std::optional(rightOption) << std::optional<Hotkey>() << leftOption << controlOptionV
            << true;
        QTest::newRow("paste last is super+v")
            << rightOption << std::optional<Hotkey>() << std::optional(superV) << leftOption << controlOptionV << true;
        // The added Shift makes this a different chord from the Super+V of the row before, so the
        // stored value stays and nothing is rewritten.
        QTest::newRow("super+shift+v is kept") << rightOption << std::optional<Hotkey>() << std::optional(superShiftV)
                                               << leftOption << superShiftV << false;
        // Paste last goes to its default, Control+Option+V, even though talk is on that same
        // chord; talk itself is not moved.
        QTest::newRow("paste last reset although talk holds it")
            << controlOptionV << std::optional<Hotkey>() << std::optional(controlOptionV) << leftOption
            << controlOptionV << true;
        // Right Option alone and Option+K share the Option flag, but one is a bare modifier and
        // the other a combination, so both stay as stored.
        QTest::newRow("modifier alone never collides with a combination")
            << rightOption << std::optional(rightOptionK) << std::optional<Hotkey>() << rightOptionK << controlOptionV
            << false;
        // Between these two slots capture notes wins: it keeps Option+K, and paste last returns to
        // Control+Option+V.
        QTest::newRow("paste last on capture notes' chord")
            << rightOption << std::optional(rightOptionK) << std::optional(rightOptionK) << rightOptionK
            << controlOptionV << true;
    }

    void storedCollisionsAreRepaired()
    {
        QFETCH(Hotkey, talk);
        QFETCH(std::optional<Hotkey>, captureNotes);
        QFETCH(std::optional<Hotkey>, pasteLast);
        QFETCH(Hotkey, settledCaptureNotes);
        QFETCH(Hotkey, settledPasteLast);
        QFETCH(bool, saved);
        Fixture f;
        talk.save(Hotkey::Slot::talk, f.defaults);
        if (captureNotes)
            captureNotes->save(Hotkey::Slot::captureNotes, f.defaults);
        if (pasteLast)
            pasteLast->save(Hotkey::Slot::pasteLast, f.defaults);

        f.setup.setupHotkey();
        // The comparison fixes the order as well as the values: talk, capture notes, paste last,
        // published once each. A second publication during setup would make the list longer and
        // fail here.
        QCOMPARE(f.host.published, (std::vector<Hotkey> {talk, settledCaptureNotes, settledPasteLast}));
        QCOMPARE(Hotkey::load(Hotkey::Slot::talk, f.defaults), talk);
        if (saved) {
            QCOMPARE(Hotkey::load(Hotkey::Slot::captureNotes, f.defaults), settledCaptureNotes);
            QCOMPARE(Hotkey::load(Hotkey::Slot::pasteLast, f.defaults), settledPasteLast);
        } else {
            // With no repair, a key may exist only if the test stored it. Running on a default
            // must not write that default to the store.
            QCOMPARE(f.defaults.contains(Hotkey::defaultsKey(Hotkey::Slot::captureNotes)), captureNotes.has_value());
            QCOMPARE(f.defaults.contains(Hotkey::defaultsKey(Hotkey::Slot::pasteLast)), pasteLast.has_value());
        }
    }

    // The state column is the host's state at the moment of the event under test, and "press"
    // false means that the event is the release of a key already held.
    void pressesDriveTheDictation_data()
    {
        QTest::addColumn<TalkMode>("mode");
        QTest::addColumn<DictationState>("state");
        QTest::addColumn<bool>("press");
        QTest::addColumn<QStringList>("calls");
        const QStringList none;
        QTest::newRow("hold press starts")
            << TalkMode::hold << DictationState::idle << true << QStringList {QStringLiteral("start bubble")};
        // In hold mode the start call is still made after "busy", whereas the toggle rows below
        // expect "busy" alone.
        QTest::newRow("hold press while transcribing is shown and left to the coordinator")
            << TalkMode::hold << DictationState::transcribing << true
            << QStringList {QStringLiteral("busy"), QStringLiteral("start bubble")};
        QTest::newRow("hold release stops")
            << TalkMode::hold << DictationState::recording << false << QStringList {QStringLiteral("stop bubble")};
        QTest::newRow("toggle press starts when idle")
            << TalkMode::toggle << DictationState::idle << true << QStringList {QStringLiteral("start bubble")};
        QTest::newRow("toggle press stops when recording")
            << TalkMode::toggle << DictationState::recording << true << QStringList {QStringLiteral("stop bubble")};
        QTest::newRow("toggle press while transcribing")
            << TalkMode::toggle << DictationState::transcribing << true << QStringList {QStringLiteral("busy")};
        QTest::newRow("toggle press while warming up")
            << TalkMode::toggle << DictationState::warmingUp << true << QStringList {QStringLiteral("busy")};
        // Toggle mode acts on the press, so letting go must make no call even while a recording
        // runs.
        QTest::newRow("toggle release") << TalkMode::toggle << DictationState::recording << false << none;
    }

    void pressesDriveTheDictation()
    {
        QFETCH(TalkMode, mode);
        QFETCH(DictationState, state);
        QFETCH(bool, press);
        QFETCH(QStringList, calls);
        Fixture f;
        f.host.captureNotes = mode;
        f.host.state = state;
        f.setup.setupHotkey();
        // The capture-notes key, through its tap, as the user presses it.
        const quint64 leftOptionDown = option | 0x20;
        // A release counts only after a press, so the key first goes down from idle. The row's
        // state is then put in place and the calls of that first press are cleared, which leaves
        // only what the release causes.
        if (!press) {
            f.host.state = DictationState::idle;
            f.taps.flags(58, leftOptionDown);
            f.queue.runPending();
            f.host.state = state;
            f.host.calls.clear();
        }
        f.taps.flags(58, press ? leftOptionDown : 0);
        f.queue.runPending();
        QCOMPARE(f.host.calls, calls);
    }

    // The state column is the state before Alt goes down. It decides whose recording is running:
    // from idle, the press itself began it and the other key cancels it; otherwise the recording
    // is left alone.
    void heldWithAnotherKeyDropsOnlyItsOwnRecording_data()
    {
        QTest::addColumn<TalkMode>("mode");
        QTest::addColumn<DictationState>("state");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("Alt+Tab while capturing a note")
            << TalkMode::hold << DictationState::idle
            << QStringList {QStringLiteral("start bubble"), QStringLiteral("cancel")};
        QTest::newRow("toggle mode, Alt+Tab as the first press")
            << TalkMode::toggle << DictationState::idle
            << QStringList {QStringLiteral("start bubble"), QStringLiteral("cancel")};
        // A recording begun elsewhere (the mic button) is not the hold's to drop, nor to stop.
        QTest::newRow("Alt+Tab while another recording runs")
            << TalkMode::hold << DictationState::recording << QStringList {QStringLiteral("start bubble")};
        // The press has already stopped the recording, so the Tab that follows finds nothing of
        // this key's to cancel.
        QTest::newRow("toggle mode, Alt+Tab as the stopping press")
            << TalkMode::toggle << DictationState::recording << QStringList {QStringLiteral("stop bubble")};
    }

    void heldWithAnotherKeyDropsOnlyItsOwnRecording()
    {
        QFETCH(TalkMode, mode);
        QFETCH(DictationState, state);
        QFETCH(QStringList, calls);
        // Declared before the fixture, so the capture is in place for what setup logs and is
        // destroyed after it.
        LogCapture log;
        Fixture f;
        f.host.captureNotes = mode;
        f.host.state = state;
        f.setup.setupHotkey();
        const quint64 leftOptionDown = option | 0x20;
        // Alt down, Tab down and Alt up come in before the queue runs once. The release after the
        // Tab must add no "stop bubble" behind the "cancel".
        f.taps.flags(58, leftOptionDown);
        f.taps.typed(48, leftOptionDown);
        f.taps.flags(58, 0);
        f.queue.runPending();
        QCOMPARE(f.host.calls, calls);
        // Works in both directions: the log line must be there when a cancel is expected and must
        // be absent when it is not.
        QCOMPARE(log.contains(QStringLiteral("another key went down while Left Alt was held — recording dropped")),
            calls.contains(QStringLiteral("cancel")));
    }

    void everyTapEnds_data()
    {
        QTest::addColumn<TalkMode>("mode");
        // Seconds between press and release. A negative value means that neither clock nor queue
        // moves in between, which differs from 0: there the queue still gets a turn after the
        // press.
        QTest::addColumn<double>("hold");
        QTest::addColumn<bool>("duringDecode");
        // Expands one duration into four rows, both modes with and without a decode, so the six
        // calls below give 24 rows.
        const auto both = [](const char* name, double hold) {
            QTest::addRow("hold mode, %s", name) << TalkMode::hold << hold << false;
            QTest::addRow("toggle mode, %s", name) << TalkMode::toggle << hold << false;
            QTest::addRow("hold mode during a decode, %s", name) << TalkMode::hold << hold << true;
            QTest::addRow("toggle mode during a decode, %s", name) << TalkMode::toggle << hold << true;
        };
        both("both in one batch of events", -1);
        both("0 ms", 0);
        both("1 ms", 0.001);
        both("10 ms", 0.01);
        both("50 ms", 0.05);
        both("150 ms", 0.15);
    }

    // Press and release of the talk key with the main queue running (or not) between them: a
    // hold starts and stops; in toggle mode a first tap starts and a second one stops. During a
    // decode neither leaves anything behind, and the next tap after it still works.
    void everyTapEnds()
    {
        QFETCH(TalkMode, mode);
        QFETCH(double, hold);
        QFETCH(bool, duringDecode);
        Fixture f;
        f.host.talk = mode;
        f.setup.setupHotkey();
        const auto tapTalkKey = [&] {
            f.taps.flags(61, option | 0x40);
            if (hold >= 0)
                f.advance(hold);
            f.taps.flags(61, 0);
            f.queue.runPending();
        };
        // The tap during the decode may record calls such as "busy", which are not compared here.
        // What counts is that the state is unchanged and that, after the return to idle, the next
        // tap behaves like a first one.
        if (duringDecode) {
            f.host.state = DictationState::transcribing;
            tapTalkKey();
            QCOMPARE(f.host.state, DictationState::transcribing);
            f.host.setState(DictationState::idle);
            f.host.calls.clear();
        }
        tapTalkKey();
        if (mode == TalkMode::hold) {
            QCOMPARE(f.host.calls, (QStringList {QStringLiteral("start insert"), QStringLiteral("stop insert")}));
        } else {
            // One tap leaves a toggle recording running. The calls are not cleared before the
            // second tap, so the list compared below spans both taps.
            QCOMPARE(f.host.state, DictationState::recording);
            QVERIFY(f.taps.taps().back()->enabled);
            tapTalkKey();
            QCOMPARE(f.host.calls, (QStringList {QStringLiteral("start insert"), QStringLiteral("stop insert")}));
        }
        QCOMPARE(f.host.state, DictationState::idle);
    }

    // Where the desktop tells of the talk key only at its release (press and release together,
    // as KDE Plasma 6 does), a tap starts the dictation, the indicator says how to end it, and
    // the next tap ends it; in toggle mode the press toggles as ever.
    void aTapToldTogetherToggles_data()
    {
        QTest::addColumn<TalkMode>("mode");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        // In hold mode the first release asks for "tap to stop" in place of a stop. The second
        // press then makes its usual start call although a recording runs, and its release brings
        // the stop.
        QTest::newRow("hold mode") << TalkMode::hold
                                   << QStringList {QStringLiteral("start insert"), QStringLiteral("tap to stop")}
                                   << QStringList {QStringLiteral("start insert"), QStringLiteral("stop insert")};
        QTest::newRow("toggle mode") << TalkMode::toggle << QStringList {QStringLiteral("start insert")}
                                     << QStringList {QStringLiteral("stop insert")};
    }
    void aTapToldTogetherToggles()
    {
        QFETCH(TalkMode, mode);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        Fixture f;
        f.host.talk = mode;
        f.setup.setupHotkey();
        // The events carry their own times, for example 5.0 and 5.001, so press and release lie 1
        // ms apart by timestamp. The manual clock is not moved.
        const auto tapAsTold = [&](double at) {
            f.taps.deliver({KeyEventType::flagsChanged, 61, option | 0x40, false, at});
            f.taps.deliver({KeyEventType::flagsChanged, 61, 0, false, at + 0.001});
            f.queue.runPending();
        };
        tapAsTold(5.0);
        QCOMPARE(f.host.calls, first);
        QCOMPARE(f.host.state, DictationState::recording);
        // Cleared so that the second tap, 4 s later by its timestamps, is judged by its own calls.
        f.host.calls.clear();
        tapAsTold(9.0);
        QCOMPARE(f.host.calls, second);
        QCOMPARE(f.host.state, DictationState::idle);
    }

    // The chord held to talk where the desktop holds no modifier alone: a tap of its own that
    // starts and stops like the talk key; left out when a stored shortcut has the chord.
    void theTalkHoldChordHolds_data()
    {
        QTest::addColumn<std::optional<Hotkey>>("pasteLast");
        QTest::addColumn<bool>("added");
        QTest::newRow("added") << std::optional<Hotkey>() << true;
        // Stores the very chord that talk would take, so the test follows talkHoldChord() if that
        // chord changes.
        QTest::newRow("paste last has the chord") << std::optional(HotkeySetup::talkHoldChord()) << false;
    }
    void theTalkHoldChordHolds()
    {
        QFETCH(std::optional<Hotkey>, pasteLast);
        QFETCH(bool, added);
        Fixture f;
        if (pasteLast)
            pasteLast->save(Hotkey::Slot::pasteLast, f.defaults);
        // Asked for before setupHotkey() and after the stored shortcut is written, because a
        // stored shortcut on the same chord decides whether it is added.
        f.setup.addTalkHoldChord();
        f.setup.setupHotkey();
        // When the chord is left out there is no manager at all, so the row ends here, before the
        // pointer is used.
        QCOMPARE(f.setup.talkHoldChordManager() != nullptr, added);
        if (!added)
            return;
        QVERIFY(f.setup.talkHoldChordManager()->isActive());
        const KeyChord chord {VirtualKey::space, control | option, 0};
        // Looks for a live tap that swallows exactly this chord. Removed taps stay in the fake's
        // list and have to be skipped.
        QVERIFY(std::any_of(f.taps.taps().begin(), f.taps.taps().end(),
            [&](const auto& tap) { return !tap->removed && tap->request.swallowed == chord; }));
        f.taps.down(VirtualKey::space, control | option);
        f.queue.runPending();
        QCOMPARE(f.host.state, DictationState::recording);
        f.taps.up(VirtualKey::space, control | option);
        f.queue.runPending();
        QCOMPARE(f.host.calls, (QStringList {QStringLiteral("start insert"), QStringLiteral("stop insert")}));
    }

    void otherShortcutsReachTheirActions()
    {
        Fixture f;
        f.setup.setupHotkey();
        // Four events are queued before one run of the queue, so this also checks that calls keep
        // the order of the keys across different taps. The release of the paste chord adds
        // nothing: "repaste" appears once.
        f.taps.flags(61, option | 0x40);
        f.taps.flags(61, 0);
        f.taps.down(9, control | option);
        f.taps.up(9, control | option);
        f.queue.runPending();
        QCOMPARE(f.host.calls,
            (QStringList {QStringLiteral("start insert"), QStringLiteral("stop insert"), QStringLiteral("repaste")}));
        // The talk tap above has already started and stopped its dictation, so the setup is told
        // directly that a recording runs before Esc is pressed.
        f.setup.setRecording(true);
        f.taps.down(53, 0);
        f.queue.runPending();
        QCOMPARE(f.host.calls.last(), QStringLiteral("cancel"));
    }

    void commandsActAsTheKeys_data()
    {
        QTest::addColumn<TalkMode>("mode");
        // "SLOT KIND" runs a command, "+S" lets S seconds pass, "idle" ends the dictation
        // elsewhere (Esc, the HUD).
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("calls");
        const QString startInsert = QStringLiteral("start insert");
        const QString stopInsert = QStringLiteral("stop insert");
        QTest::newRow("hold: press and release") << TalkMode::hold << QStringList {"talk press", "+0.8", "talk release"}
                                                 << QStringList {startInsert, stopInsert};
        // The repeats come 0.6 s after the first press and the key is still held, so three presses
        // and one release make one start and one stop.
        QTest::newRow("hold: a repeated press is one press")
            << TalkMode::hold << QStringList {"talk press", "+0.6", "talk press", "talk press", "talk release"}
            << QStringList {startInsert, stopInsert};
        QTest::newRow("a release without a press does nothing")
            << TalkMode::hold << QStringList {"talk release"} << QStringList {};
        // The dictation ends elsewhere while the press still counts as held. Five seconds later a
        // new press must start again and not be taken for a repeat.
        QTest::newRow("a press whose release was lost does not block the next one")
            << TalkMode::hold << QStringList {"talk press", "idle", "+5", "talk press"}
            << QStringList {startInsert, startInsert};
        QTest::newRow("toggle mode: press toggles, release does nothing")
            << TalkMode::toggle
            << QStringList {"capture-notes press", "capture-notes release", "+2", "capture-notes press"}
            << QStringList {QStringLiteral("start bubble"), QStringLiteral("stop bubble")};
        QTest::newRow("toggles in hold mode") << TalkMode::hold << QStringList {"talk toggle", "+3", "talk toggle"}
                                              << QStringList {startInsert, stopInsert};
        // One toggle and 22 repeats 0.07 s apart last 1.54 s in total. That is longer than the 1 s
        // pause after which the next row accepts a toggle again, yet only the first one counts.
        QStringList heldToggle {"talk toggle"};
        for (int i = 0; i < 22; ++i)
            heldToggle << "+0.07"
                       << "talk toggle";
        QTest::newRow("a toggle held in a repeating binding toggles once")
            << TalkMode::hold << heldToggle << QStringList {startInsert};
        // Toggles fall at 0, 0.5, 0.55 and 1.55 s. The first starts; the next two count as
        // repeats; the last follows a pause of 1 s and stops.
        QTest::newRow("a toggle after the repeats end")
            << TalkMode::hold
            << QStringList {"talk toggle", "+0.5", "talk toggle", "+0.05", "talk toggle", "+1", "talk toggle"}
            << QStringList {startInsert, stopInsert};
        QTest::newRow("paste last on every press")
            << TalkMode::hold << QStringList {"paste-last press", "paste-last release", "+1", "paste-last press"}
            << QStringList {QStringLiteral("repaste"), QStringLiteral("repaste")};
    }

    void commandsActAsTheKeys()
    {
        QFETCH(TalkMode, mode);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, calls);
        Fixture f;
        f.host.talk = mode;
        // Rows drive either slot, so both get the row's mode.
        f.host.captureNotes = mode;
        f.setup.setupHotkey();
        f.host.calls.clear();
        for (const QString& step : steps) {
            // "+0.8" becomes advance(0.8), which moves clock and queue together, so timers due in
            // the pause run as well.
            if (step.startsWith(QLatin1Char('+'))) {
                f.advance(step.mid(1).toDouble());
            } else if (step == QLatin1String("idle")) {
                f.host.setState(DictationState::idle);
            } else {
                // "talk press" is split into the arguments "talk" and "press". A step that does
                // not parse fails the row with its own text before the optional is read.
                const std::optional<ShortcutAction> action
                    = ShortcutAction::fromArguments(step.split(QLatin1Char(' ')));
                QVERIFY2(action, qPrintable(step));
                f.setup.handleShortcutAction(*action);
            }
        }
        // The queue is not run after the last step, so a command has to reach the host before
        // handleShortcutAction() returns.
        QCOMPARE(f.host.calls, calls);
    }

    void firstRefreshInstallsEveryTap()
    {
        Fixture f;
        // Leaves a relaunch attempt behind, to show further down that setup forgets it once the
        // taps are in place.
        f.defaults.setDate(InputSettingsKeys::shortcutRelaunchAttemptedAt, f.clock.now());
        f.setup.setupHotkey();
        QVERIFY(f.allInstalled());
        QCOMPARE(f.taps.liveCount(), 4);
        QVERIFY(f.host.hotkeyReady);
        QCOMPARE(toString(f.host.card), QStringLiteral("nil"));
        QVERIFY(!f.defaults.contains(InputSettingsKeys::shortcutRelaunchAttemptedAt));
        // Success must leave no retry waiting in the queue.
        QCOMPARE(f.queue.delayedCount(), 0);
    }

    void nothingIsInstalledBeforeAccessibility()
    {
        LogCapture log;
        Fixture f;
        f.accessibility.trusted = false;
        f.setup.setupHotkey();
        // Counts attempts, not live taps: without the grant, creation must not even be tried.
        QCOMPARE(f.taps.createCalls, 0);
        QVERIFY(!f.host.hotkeyReady);
        QVERIFY(log.contains(QStringLiteral(
            "permissions refreshed — accessibility=false mic=true tapsReady=false outcome=permissions card=nil")));
        QCOMPARE(f.queue.delayedCount(), 0);
    }

    void tapThatInstallsIsTrusted()
    {
        LogCapture log;
        Fixture f;
        f.accessibility.trusted = false;
        // This is what differs from the test above: once launch has finished, the taps are tried
        // although the check says no. Their success then overrides the check in both the
        // permissions manager and the host's model.
        f.host.finishedLaunch = true;
        f.setup.setupHotkey();
        QVERIFY(
            log.contains(QStringLiteral("the AT-SPI check said no but the event tap installed — trusting the tap")));
        QVERIFY(f.permissions.accessibilityGranted);
        QCOMPARE(f.host.modelAccessibilityGranted, std::optional<bool>(true));
        QVERIFY(f.host.hotkeyReady);
    }

    void broadcastTearsDownAndRechecksInstall()
    {
        Fixture f;
        f.setup.setupHotkey();
        QVERIFY(f.allInstalled());
        f.accessibility.announce();
        // Torn down, and the refresh made right away installs nothing.
        QCOMPARE(f.taps.liveCount(), 0);
        QVERIFY(!f.host.hotkeyReady);
        // A refresh 0.1 s after the announcement is still too early. At 0.15 s the delayed recheck
        // has run and installed the taps without another refresh from the test.
        f.advance(0.1);
        f.host.refreshPermissions();
        QCOMPARE(f.taps.liveCount(), 0);
        f.advance(0.05);
        QVERIFY(f.allInstalled());
        QVERIFY(f.host.hotkeyReady);
    }

    void refusedTapsEndInARelaunchCard()
    {
        LogCapture log;
        Fixture f;
        f.taps.refuseCreation = true;
        f.setup.setupHotkey();
        QVERIFY(log.contains(QStringLiteral("outcome=retrying card=nil")));
        QCOMPARE(f.queue.delayedCount(), 1);
        // Steps of one second let each retry run and queue the next. After 11 s there is still no
        // card; the twelfth second ends the retries and brings it up.
        for (int second = 0; second < 11; ++second)
            f.advance(1.0);
        QCOMPARE(toString(f.host.card), QStringLiteral("nil"));
        f.advance(1.0);
        QCOMPARE(toString(f.host.card), QStringLiteral("relaunchRequired"));
        QCOMPARE(f.queue.delayedCount(), 0);

        // After a relaunch less than 600 s ago the card says it did not help.
        f.defaults.setDate(InputSettingsKeys::shortcutRelaunchAttemptedAt, f.clock.now().addSecs(-599));
        f.host.refreshPermissions();
        QCOMPARE(toString(f.host.card), QStringLiteral("relaunchDidNotHelp"));
        // The limit is exclusive: 599 s ago still counts as recent, exactly 600 s does not.
        f.defaults.setDate(InputSettingsKeys::shortcutRelaunchAttemptedAt, f.clock.now().addSecs(-600));
        f.host.refreshPermissions();
        QCOMPARE(toString(f.host.card), QStringLiteral("relaunchRequired"));
        // A stamp 60 s in the future, as after a clock set back, must not count as a recent
        // attempt.
        f.defaults.setDate(InputSettingsKeys::shortcutRelaunchAttemptedAt, f.clock.now().addSecs(60));
        f.host.refreshPermissions();
        QCOMPARE(toString(f.host.card), QStringLiteral("relaunchRequired"));

        // The taps come back: ready, card gone, attempt forgotten.
        f.taps.refuseCreation = false;
        f.host.refreshPermissions();
        QVERIFY(f.host.hotkeyReady);
        QCOMPARE(toString(f.host.card), QStringLiteral("nil"));
        QVERIFY(!f.defaults.contains(InputSettingsKeys::shortcutRelaunchAttemptedAt));
    }

    void secureInputIsRecheckedEveryThreeSeconds()
    {
        Fixture f;
        f.taps.refuseCreation = true;
        f.taps.secureInput = true;
        f.setup.setupHotkey();
        QCOMPARE(toString(f.host.card), QStringLiteral("secureInput"));
        // Setup has already refreshed, so the check is made against this count and not against
        // zero.
        const int refreshes = f.host.refreshes;
        f.advance(2.9);
        QCOMPARE(f.host.refreshes, refreshes);
        // Completes the 3.0 s, after 2.9 s brought no refresh.
        f.advance(0.1);
        QCOMPARE(f.host.refreshes, refreshes + 1);
        f.taps.secureInput = false;
        f.taps.refuseCreation = false;
        // The test does not refresh by hand here; the next timed recheck has to find the keyboard
        // free and clear the card.
        f.advance(3.0);
        QVERIFY(f.host.hotkeyReady);
        QCOMPARE(toString(f.host.card), QStringLiteral("nil"));
    }

    void keyboardIsProbedOnlyWhileATapFails()
    {
        Fixture f;
        f.setup.setupHotkey();
        for (int refresh = 0; refresh < 3; ++refresh)
            f.host.refreshPermissions();
        QVERIFY(f.host.hotkeyReady);
        QCOMPARE(f.taps.secureInputProbes, 0);

        // Both lines are needed: the lost connection takes the working taps away, and the refusal
        // keeps the refresh from replacing them. That one refresh makes one probe.
        f.taps.loseConnection();
        f.taps.refuseCreation = true;
        f.host.refreshPermissions();
        QCOMPARE(f.taps.secureInputProbes, 1);
    }

    void chordHeldByAnotherApplicationIsInUse_data()
    {
        QTest::addColumn<Hotkey>("talk");
        QTest::addColumn<QList<Hotkey::Slot>>("inUse");
        const Hotkey superK {40, command, QStringLiteral("K"), false};

        QTest::newRow("paste last") << rightOption << QList<Hotkey::Slot> {Hotkey::Slot::pasteLast};
        // The talk tap is the probe for the others: they are installed all the same.
        QTest::newRow("talk and paste last")
            << superK << QList<Hotkey::Slot> {Hotkey::Slot::talk, Hotkey::Slot::pasteLast};
    }

    void chordHeldByAnotherApplicationIsInUse()
    {
        QFETCH(Hotkey, talk);
        QFETCH(QList<Hotkey::Slot>, inUse);
        LogCapture log;
        Fixture f;
        talk.save(Hotkey::Slot::talk, f.defaults);
        // Super+K is taken in both rows but matters only where talk is on it; in the first row
        // talk stays on right Option.
        f.taps.takenChords = {KeyChord {9, control | option}, KeyChord {40, command}};
        f.setup.setupHotkey();

        QCOMPARE(f.host.inUse, inUse);
        QCOMPARE(toString(f.host.card), QStringLiteral("shortcutInUse"));
        // A taken chord is not treated like refused taps: the hotkeys count as ready, secure input
        // is not probed and no retry is queued.
        QVERIFY(f.host.hotkeyReady);
        QCOMPARE(f.taps.secureInputProbes, 0);
        QCOMPARE(f.queue.delayedCount(), 0);
        QVERIFY(log.contains(QStringLiteral("outcome=ready card=shortcutInUse")));
        QVERIFY(f.setup.captureNotesHotkeyManager()->isActive());
        QVERIFY(f.setup.escapeMonitor()->isInstalled());
        QCOMPARE(f.setup.talkHotkeyManager()->isActive(), !inUse.contains(Hotkey::Slot::talk));
        QCOMPARE(f.setup.pasteLastHotkeyManager()->isActive(), !inUse.contains(Hotkey::Slot::pasteLast));

        // No relaunch is ever suggested for it.
        for (int refresh = 0; refresh < 3; ++refresh) {
            // Three rounds of 6 s make 18 s, well past the 12 s after which refused taps ask for a
            // relaunch.
            f.advance(6.0);
            f.host.refreshPermissions();
        }
        QCOMPARE(toString(f.host.card), QStringLiteral("shortcutInUse"));

        // The other application lets go: the next refresh takes the chord.
        f.taps.takenChords.clear();
        f.host.refreshPermissions();
        QVERIFY(f.allInstalled());
        QVERIFY(f.host.inUse.isEmpty());
        QCOMPARE(toString(f.host.card), QStringLiteral("nil"));
    }

    void lostConnectionIsReinstalledOnRefresh()
    {
        Fixture f;
        f.setup.setupHotkey();
        // Set while the connection is lost and before the refresh, so the new Esc tap has to come
        // up armed from this state.
        f.host.state = DictationState::recording;
        f.taps.loseConnection();
        f.host.refreshPermissions();
        QVERIFY(f.allInstalled());
        // Still 4 and not 8: the lost taps are replaced and no longer count as live.
        QCOMPARE(f.taps.liveCount(), 4);
        // The Esc tap comes back armed, since a dictation is recording, and takes Esc with the talk key too.
        QVERIFY(f.taps.liveTap()->enabled);
        QCOMPARE(f.taps.liveTap()->request.swallowed, std::optional<KeyChord>(KeyChord {53, 0, option}));
    }
};

// Runs the tests with a core application and no GUI, so no display is needed. The moc include
// after it is required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestHotkeySetup)
#include "TestHotkeySetup.moc"
