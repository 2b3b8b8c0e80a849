/*
 * Plays scripted key events into a HotkeyManager and compares the words its callbacks record:
 * press, release, abandon and tap. Events enter through a fake tap; the manager's callbacks come
 * out of a hand-run main queue, so a test has to drain the queue before it looks at the result,
 * and holds are timed by advancing the queue's clock. Beyond the gestures, the tests cover the
 * tap's life: refused or partial creation, a chord taken by another application, pause, stop, a
 * changed shortcut and destruction.
 */
#include "Input/HotkeyManager.h"
#include "Input/ModifierFlags.h"
#include "Platform/Foundation/Log.h"

#include "Fakes/FakeEventTaps.h"
#include "Fakes/ManualMainQueue.h"

#include <QtTest>

#include <algorithm>

namespace {

constexpr quint64 option = ModifierFlag::option;
constexpr quint64 control = ModifierFlag::control;
constexpr quint64 shift = ModifierFlag::shift;
constexpr quint64 function = ModifierFlag::function;
// Side bits: the generic option bit is set by either Alt key, and these tell which one is down.
constexpr quint64 rightOptionSide = 0x40;
constexpr quint64 leftOptionSide = 0x20;

const Hotkey rightOption = Hotkey::modifierOnly(61, option);
const Hotkey controlOptionV {9, control | option, QStringLiteral("V"), false};

// One entry of a script for Fixture::play(): a key event, or a pause in which the clock moves on.
struct Step
{
    // altGr: a flags change of a modifier that is a level shift of the layout; typed: a key that
    // is not a modifier went down; wait: the hold lasts long enough to be a dictation; told: a
    // flags change that another program told of, reaching the tap at `at` (the desktop portal).
    enum Kind { changed, down, up, altGr, typed, wait, told } kind;
    qint64 keyCode = 0;
    quint64 flags = 0;
    // Time of the event in seconds, passed on for told steps only; 1066.0 and 1066.001 are 1 ms
    // apart.
    double at = 0;
};

} // namespace

// Needed to carry these types through the columns of the data tables.
Q_DECLARE_METATYPE(Hotkey)
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(std::vector<Step>)

class TestHotkeyManager : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        FakeEventTaps taps;
        ManualMainQueue queue;
        QStringList fired;
        // Last, so that it is destroyed first, while the taps, the queue and the list its
        // callbacks write to still exist.
        HotkeyManager manager;

        // Each callback adds its own word to the list, so a comparison checks the order and the
        // number of calls as well as their kind.
        explicit Fixture(const Hotkey& hotkey)
            : manager(
                taps, queue, hotkey, [this] { fired << QStringLiteral("press"); },
                [this] { fired << QStringLiteral("release"); }, QStringLiteral("hold %1 to dictate."),
                [this] { fired << QStringLiteral("abandon"); }, [this] { fired << QStringLiteral("tap"); })
        {
        }

        // Apart from wait, a step does not drain the queue, so events that follow one another
        // directly are still queued together when it runs.
        void play(const std::vector<Step>& steps)
        {
            for (const Step& step : steps) {
                if (step.kind == Step::changed)
                    taps.flags(step.keyCode, step.flags);
                else if (step.kind == Step::altGr)
                    taps.flags(step.keyCode, step.flags, true);
                else if (step.kind == Step::down)
                    taps.down(step.keyCode, step.flags);
                else if (step.kind == Step::up)
                    taps.up(step.keyCode, step.flags);
                else if (step.kind == Step::typed)
                    taps.typed(step.keyCode, step.flags);
                else if (step.kind == Step::told)
                    taps.deliver({KeyEventType::flagsChanged, step.keyCode, step.flags, false, step.at});
                else {
                    // Work already queued runs before the clock moves, so a delay started by that
                    // work gets its full length.
                    queue.runPending();
                    queue.advance(HotkeyManager::levelShiftHoldDelay);
                }
            }
            // Delivers the callbacks still queued; without it the list would be compared too
            // early.
            queue.runPending();
        }
    };

private Q_SLOTS:
    void keyEventsBecomePressAndRelease_data()
    {
        QTest::addColumn<Hotkey>("hotkey");
        QTest::addColumn<std::vector<Step>>("steps");
        QTest::addColumn<QStringList>("fired");
        const QStringList pressRelease {QStringLiteral("press"), QStringLiteral("release")};
        const QStringList pressAbandon {QStringLiteral("press"), QStringLiteral("abandon")};

        QTest::newRow("right alt held and let go")
            << rightOption << std::vector<Step> {{Step::changed, 61, option | rightOptionSide}, {Step::changed, 61, 0}}
            << pressRelease;
        // Letting go of Right Alt leaves the generic option bit set, because Left Alt is still
        // down. The release shows just in the loss of 0x40.
        QTest::newRow("right alt while left alt is down")
            << rightOption
            << std::vector<Step> {{Step::changed, 58, option | leftOptionSide},
                   {Step::changed, 61, option | leftOptionSide | rightOptionSide},
                   {Step::changed, 61, option | leftOptionSide}, {Step::changed, 58, 0}}
            << pressRelease;
        QTest::newRow("left alt is not right alt")
            << rightOption << std::vector<Step> {{Step::changed, 58, option | leftOptionSide}, {Step::changed, 58, 0}}
            << QStringList();
        // Plain down and up events of another key do not end the hold; the typed event in the next
        // row does.
        QTest::newRow("letters typed while held")
            << rightOption
            << std::vector<Step> {{Step::changed, 61, option | rightOptionSide},
                   {Step::down, 0, option | rightOptionSide}, {Step::up, 0, option | rightOptionSide},
                   {Step::changed, 61, 0}}
            << pressRelease;
        // The first typed key turns the hold into an abandon. The second one adds nothing, and
        // neither does the release of the modifier.
        QTest::newRow("key typed while right alt is held, alt not altgr")
            << rightOption
            << std::vector<Step> {{Step::changed, 61, option | rightOptionSide},
                   {Step::typed, 12, option | rightOptionSide}, {Step::typed, 13, option | rightOptionSide},
                   {Step::changed, 61, 0}}
            << pressAbandon;
        // Shift was down before the hold began, so letting go of it is not a key pressed during
        // the hold and the dictation goes on.
        QTest::newRow("another modifier let go while held")
            << rightOption
            << std::vector<Step> {{Step::changed, 56, shift | 0x02},
                   {Step::changed, 61, shift | 0x02 | option | rightOptionSide},
                   {Step::changed, 56, option | rightOptionSide}, {Step::changed, 61, 0}}
            << pressRelease;
        // With AltGr the press is held back, so a character typed at once leaves nothing to take
        // back: neither press nor abandon is reported.
        QTest::newRow("altgr typing a character is no dictation")
            << rightOption
            << std::vector<Step> {{Step::altGr, 61, option | rightOptionSide},
                   {Step::typed, 12, option | rightOptionSide}, {Step::altGr, 61, 0}}
            << QStringList();
        // No time passes in this script, so the press is still waiting when the list is compared.
        QTest::newRow("altgr press waits for the hold")
            << rightOption << std::vector<Step> {{Step::altGr, 61, option | rightOptionSide}} << QStringList();
        QTest::newRow("altgr held alone is a dictation")
            << rightOption
            << std::vector<Step> {{Step::altGr, 61, option | rightOptionSide}, {Step::wait}, {Step::altGr, 61, 0}}
            << pressRelease;
        // No other key came in between, so the short hold still counts: the held-back press is
        // reported when the key goes up, followed by its release.
        QTest::newRow("altgr let go before the hold lasted")
            << rightOption << std::vector<Step> {{Step::altGr, 61, option | rightOptionSide}, {Step::altGr, 61, 0}}
            << pressRelease;
        // The first wait shows that the delay of the cancelled hold does not fire later; the one
        // pair comes from the second hold.
        QTest::newRow("altgr character, then altgr held alone")
            << rightOption
            << std::vector<Step> {{Step::altGr, 61, option | rightOptionSide},
                   {Step::typed, 12, option | rightOptionSide}, {Step::altGr, 61, 0}, {Step::wait},
                   {Step::altGr, 61, option | rightOptionSide}, {Step::wait}, {Step::altGr, 61, 0}}
            << pressRelease;
        // Once the press has been reported it can't be held back any more, so the typed key has to
        // abandon it.
        QTest::newRow("altgr key typed once the dictation began")
            << rightOption
            << std::vector<Step> {{Step::altGr, 61, option | rightOptionSide}, {Step::wait},
                   {Step::typed, 12, option | rightOptionSide}, {Step::altGr, 61, 0}}
            << pressAbandon;
        // The abandoned state ends with that hold: the next press is reported again and gets an
        // ordinary release.
        QTest::newRow("an abandoned hold leaves the next one whole")
            << rightOption
            << std::vector<Step> {{Step::changed, 61, option | rightOptionSide},
                   {Step::typed, 48, option | rightOptionSide}, {Step::changed, 61, 0},
                   {Step::changed, 61, option | rightOptionSide}, {Step::changed, 61, 0}}
            << (pressAbandon + pressRelease);
        // With neither side bit in the event, the generic option bit decides for both down and up.
        QTest::newRow("events without side bits use the generic bit")
            << rightOption << std::vector<Step> {{Step::changed, 61, option}, {Step::changed, 61, 0}} << pressRelease;
        // KDE Plasma 6 tells of Right Alt alone only at its release, 1 ms apart; Plasma 5.27 as
        // the key moves.
        QTest::newRow("press and release told together are a tap")
            << rightOption
            << std::vector<Step> {{Step::told, 61, option | rightOptionSide, 1066.0}, {Step::told, 61, 0, 1066.001}}
            << QStringList {QStringLiteral("press"), QStringLiteral("tap")};
        // Here 0.3 s lie between the two told times, so it is a real hold and ends in a release
        // instead of a tap.
        QTest::newRow("a hold told as it happens")
            << rightOption
            << std::vector<Step> {{Step::told, 61, option | rightOptionSide, 10.0}, {Step::told, 61, 0, 10.3}}
            << pressRelease;
        QTest::newRow("two taps told together are two taps")
            << rightOption
            << std::vector<Step> {{Step::told, 61, option | rightOptionSide, 1.0}, {Step::told, 61, 0, 1.001},
                   {Step::told, 61, option | rightOptionSide, 3.0}, {Step::told, 61, 0, 3.001}}
            << QStringList {
                   QStringLiteral("press"), QStringLiteral("tap"), QStringLiteral("press"), QStringLiteral("tap")};
        // The press came as an ordinary change without a told time, so there is no gap to measure
        // and the end counts as a release.
        QTest::newRow("a release told without its press's time is a release")
            << rightOption
            << std::vector<Step> {{Step::changed, 61, option | rightOptionSide}, {Step::told, 61, 0, 1.0}}
            << pressRelease;
        // The fn key has no side bit, so its generic bit is all there is to go by.
        QTest::newRow("fn alone") << Hotkey::modifierOnly(63, function)
                                  << std::vector<Step> {{Step::changed, 63, function}, {Step::changed, 63, 0}}
                                  << pressRelease;

        // Auto-repeat sends more key-downs while the chord is held; they must not report further
        // presses.
        QTest::newRow("chord with repeats")
            << controlOptionV
            << std::vector<Step> {{Step::down, 9, control | option}, {Step::down, 9, control | option},
                   {Step::down, 9, control | option}, {Step::up, 9, control | option}}
            << pressRelease;
        // The significant flags have to be equal, not just included: an added Shift makes it a
        // different chord.
        QTest::newRow("chord with shift is another shortcut")
            << controlOptionV
            << std::vector<Step> {{Step::down, 9, control | option | shift}, {Step::up, 9, control | option | shift}}
            << QStringList();
        // V goes up with flags that no longer match the chord, yet the press still gets exactly
        // one release.
        QTest::newRow("control let go first")
            << controlOptionV
            << std::vector<Step> {{Step::down, 9, control | option}, {Step::changed, 59, option}, {Step::up, 9, option}}
            << pressRelease;
        QTest::newRow("other keys don't count")
            << controlOptionV << std::vector<Step> {{Step::down, 8, control | option}, {Step::up, 8, control | option}}
            << QStringList();
        // For arrows fn is left out of the comparison, since the keyboard may add it by itself.
        QTest::newRow("arrow ignores fn")
            << Hotkey {123, control, QStringLiteral("←"), false}
            << std::vector<Step> {{Step::down, 123, control | function}, {Step::up, 123, control | function}}
            << pressRelease;
        // The first pair without fn reports nothing, so the one press and release come from the
        // second pair.
        QTest::newRow("F5 needs fn when stored with it") << Hotkey {96, function, QStringLiteral("F5"), false}
                                                         << std::vector<Step> {{Step::down, 96, 0}, {Step::up, 96, 0},
                                                                {Step::down, 96, function}, {Step::up, 96, function}}
                                                         << pressRelease;
    }

    void keyEventsBecomePressAndRelease()
    {
        QFETCH(Hotkey, hotkey);
        QFETCH(std::vector<Step>, steps);
        QFETCH(QStringList, fired);
        Fixture f(hotkey);
        QVERIFY(f.manager.start());
        f.play(steps);
        QCOMPARE(f.fired, fired);
        // The manager learns from the events themselves whether its key is a level shift. It must
        // say so for the scripts with an altGr step and for no others, and still know it after the
        // key has gone up.
        const bool altGr
            = std::any_of(steps.begin(), steps.end(), [](const Step& step) { return step.kind == Step::altGr; });
        QCOMPARE(f.manager.isLevelShift(), altGr);
    }

    // Crosses three delays with three other keys and three shortcut kinds, which makes 27 rows.
    void anotherKeyDuringTheHoldAbandonsIt_data()
    {
        QTest::addColumn<Hotkey>("hotkey");
        QTest::addColumn<bool>("levelShift");
        QTest::addColumn<double>("after");
        QTest::addColumn<Step>("other");
        QTest::addColumn<QStringList>("fired");
        const Hotkey leftOption = Hotkey::modifierOnly(58, option);
        const QStringList pressAbandon {QStringLiteral("press"), QStringLiteral("abandon")};
        // The flags of the other key depend on which modifier is held, so the step is built by a
        // function that takes them. A lambda without captures converts to this plain pointer.
        struct Key
        {
            const char* name;
            Step (*step)(quint64 held);
        };
        const Key keys[] = {
            {"Tab",
                [](quint64 held) {
                    return Step {Step::typed, 48, held};
                }},
            {"F",
                [](quint64 held) {
                    return Step {Step::typed, 3, held};
                }},
            {"Shift",
                [](quint64 held) {
                    // Shift arrives as a flags change, not as a typed key, so the event carries
                    // the held modifier's bits plus Shift's generic bit and its left side bit.
                    return Step {Step::changed, 56, held | shift | 0x02};
                }},
        };
        for (const double after : {0.0, 0.05, 0.5}) {
            for (const Key& key : keys) {
                const int ms = int(after * 1000);
                QTest::addRow("left alt + %s at %d ms", key.name, ms)
                    << leftOption << false << after << key.step(option | leftOptionSide) << pressAbandon;
                QTest::addRow("right alt + %s at %d ms", key.name, ms)
                    << rightOption << false << after << key.step(option | rightOptionSide) << pressAbandon;
                // AltGr reports its press only once the hold has lasted: before that the key is typing.
                QTest::addRow("altgr + %s at %d ms", key.name, ms)
                    << rightOption << true << after << key.step(option | rightOptionSide)
                    << (after < HotkeyManager::levelShiftHoldDelay ? QStringList() : pressAbandon);
            }
        }
    }

    // Alt+Tab, Alt+F, Alt+Shift: the hold was the window manager's, a menu's or the layout's, so
    // the dictation that began is dropped and nothing follows when the modifier goes up.
    void anotherKeyDuringTheHoldAbandonsIt()
    {
        QFETCH(Hotkey, hotkey);
        QFETCH(bool, levelShift);
        QFETCH(double, after);
        QFETCH(Step, other);
        QFETCH(QStringList, fired);
        Fixture f(hotkey);
        QVERIFY(f.manager.start());
        // For Right Alt this is 0x80000 | 0x40, so 0x80040. The option bit is fixed here, so the
        // table may list Alt keys only; both have a side bit, which makes the dereference valid.
        const quint64 held = option | *Hotkey::deviceFlag(hotkey.keyCode);
        f.taps.flags(hotkey.keyCode, held, levelShift);
        // The modifier's press is handled before the clock moves, so that the chosen delay counts
        // from the start of the hold.
        f.queue.runPending();
        f.queue.advance(after);
        f.play({other});
        // Time enough for a held-back press to come through, which it must not do once another key
        // was pressed.
        f.queue.advance(1.0);
        // The modifier goes up while Shift, if that was the other key, is still down: removing the
        // held bits leaves 0x20002. After a typed key no flags remain.
        f.taps.flags(hotkey.keyCode, other.kind == Step::changed ? other.flags & ~held : 0, levelShift);
        f.queue.advance(1.0);
        QCOMPARE(f.fired, fired);
    }

    // A lone Alt or Super can open a menu or launcher on its release, so the manager asks the tap
    // to mask it, once per hold. AltGr and Ctrl need no mask.
    void loneAltAndSuperAreMasked_data()
    {
        QTest::addColumn<Hotkey>("hotkey");
        QTest::addColumn<bool>("levelShift");
        QTest::addColumn<int>("masks");
        QTest::newRow("right alt") << rightOption << false << 1;
        QTest::newRow("right super") << Hotkey::modifierOnly(54, ModifierFlag::command) << false << 1;
        QTest::newRow("altgr types characters, opens no menu") << rightOption << true << 0;
        QTest::newRow("right ctrl") << Hotkey::modifierOnly(62, control) << false << 0;
    }

    void loneAltAndSuperAreMasked()
    {
        QFETCH(Hotkey, hotkey);
        QFETCH(bool, levelShift);
        QFETCH(int, masks);
        Fixture f(hotkey);
        QVERIFY(f.manager.start());
        // Valid for modifiers with a left and a right key; a row for fn would have no side bit to
        // dereference.
        const quint64 side = *Hotkey::deviceFlag(hotkey.keyCode);
        f.taps.flags(hotkey.keyCode, hotkey.modifierFlagsRaw | side, levelShift);
        // The queue is not run in this test, so the mask has to be requested inside the tap's
        // callback, not in work posted for later.
        f.taps.flags(hotkey.keyCode, 0, levelShift);
        QCOMPARE(f.taps.liveTap()->masks, masks);
    }

    void tapSwallowsOnlyCombinations()
    {
        Fixture modifier(rightOption);
        QVERIFY(modifier.manager.start());
        // A lone modifier is watched but not taken, so it keeps working as a modifier in other
        // programs.
        QVERIFY(!modifier.taps.liveTap()->request.swallowed);
        // Typed keys are asked for in addition, since they are what tells a shortcut such as
        // Alt+Tab from a dictation.
        QCOMPARE(modifier.taps.liveTap()->request.eventMask, keyEventsMask | eventMaskBit(KeyEventType::keyTyped));

        Fixture chord(controlOptionV);
        QVERIFY(chord.manager.start());
        QCOMPARE(chord.taps.liveTap()->request.swallowed, std::optional<KeyChord>(KeyChord {9, control | option}));
    }

    void startIsProvenAndIdempotent()
    {
        LogCapture log;
        Fixture f(controlOptionV);
        f.taps.refuseCreation = true;
        QVERIFY(!f.manager.start());
        QVERIFY(log.contains(QStringLiteral("could not create event tap — Accessibility not yet effective")));

        f.taps.refuseCreation = false;
        // The tap is created this time but lists flag changes alone. A tap that would not deliver
        // key-downs must not count as started.
        f.taps.listedEvents = eventMaskBit(KeyEventType::flagsChanged);
        QVERIFY(!f.manager.start());
        QVERIFY(
            log.contains(QStringLiteral("hotkey event tap missing keyboard events — retrying permission activation")));
        // The incomplete tap has been given up, so a later attempt does not add a second one
        // beside it.
        QCOMPARE(f.taps.liveCount(), 0);

        f.taps.listedEvents = keyEventsMask;
        QVERIFY(f.manager.start());
        QVERIFY(f.manager.isActive());
        // The text comes from the "hold %1 to dictate." template that the Fixture passes in, with
        // the shortcut's display form in place of %1.
        QVERIFY(log.contains(QStringLiteral("hotkey installed — hold ") + controlOptionV.displayString()
            + QStringLiteral(" to dictate.")));
        // Emptied so that the check below sees just the second start(), which must neither create
        // a tap nor log anything.
        log.clear();
        const int created = f.taps.createCalls;
        QVERIFY(f.manager.start());
        QCOMPARE(f.taps.createCalls, created);
        QVERIFY(log.lines().isEmpty());
    }

    void chordHeldByAnotherApplicationIsInUse()
    {
        LogCapture log;
        Fixture f(controlOptionV);
        f.taps.takenChords = {KeyChord {9, control | option}};
        QVERIFY(!f.manager.start());
        QVERIFY(f.manager.isInUseByAnotherApplication());
        QVERIFY(!f.manager.isActive());
        QCOMPARE(f.taps.liveCount(), 0);
        QVERIFY(log.contains(QStringLiteral("shortcut ") + controlOptionV.displayString()
            + QStringLiteral(" is in use by another application")));
        // The two failures are kept apart: waiting for a permission would not free a chord that
        // another application holds.
        QVERIFY(!log.contains(QStringLiteral("retrying permission activation")));

        // A start() that succeeds also clears the in-use state.
        f.taps.takenChords.clear();
        QVERIFY(f.manager.start());
        QVERIFY(!f.manager.isInUseByAnotherApplication());

        // A new chord is not known to be taken until it is tried.
        f.taps.takenChords = {KeyChord {9, control | option}};
        // The tap has to go first, since start() with a working tap does nothing and would not try
        // the chord again.
        f.manager.stop();
        QVERIFY(!f.manager.start());
        f.manager.setHotkey({40, control, QStringLiteral("K"), false});
        // Cleared by setHotkey() itself, before any new attempt.
        QVERIFY(!f.manager.isInUseByAnotherApplication());
        QVERIFY(f.manager.start());
    }

    void lostGrabIsTakenAgainAndLostConnectionIsNotActive()
    {
        Fixture f(controlOptionV);
        QVERIFY(f.manager.start());
        // A lost grab is taken again without a call of start(), and the chord works as before.
        f.taps.loseGrabs();
        QVERIFY(f.manager.isActive());
        f.play({{Step::down, 9, control | option}, {Step::up, 9, control | option}});
        QCOMPARE(f.fired, (QStringList {QStringLiteral("press"), QStringLiteral("release")}));

        // A lost connection is different: the manager is inactive until start() is called again,
        // which leaves one live tap, not two.
        f.taps.loseConnection();
        QVERIFY(!f.manager.isActive());
        QVERIFY(f.manager.start());
        QVERIFY(f.manager.isActive());
        QCOMPARE(f.taps.liveCount(), 1);
    }

    void pausedReportsAndSwallowsNothing()
    {
        Fixture f(controlOptionV);
        QVERIFY(f.manager.start());
        f.manager.setPaused(true);
        QVERIFY(!f.taps.liveTap()->enabled);
        // Paused is not stopped: the tap is kept but disabled, so the manager still counts as
        // active.
        QVERIFY(f.manager.isActive());
        // Sent straight to the callback, past the disabled tap, as for an event already on its
        // way. The manager must drop it as well.
        f.taps.liveTap()->callback({KeyEventType::keyDown, 9, control | option});
        f.queue.runPending();
        QVERIFY(f.fired.isEmpty());
        f.manager.setPaused(false);
        QVERIFY(f.taps.liveTap()->enabled);
        // Also shows that the key-down during the pause left no held state behind; otherwise this
        // one would pass for an auto-repeat.
        f.play({{Step::down, 9, control | option}});
        QCOMPARE(f.fired, QStringList {QStringLiteral("press")});
    }

    void heldStateIsForgotten()
    {
        Fixture f(rightOption);
        QVERIFY(f.manager.start());
        f.play({{Step::changed, 61, option | rightOptionSide}});
        // The hold is dropped without a callback, so the key-up that follows reports neither
        // release nor abandon.
        f.manager.forgetHeld();
        f.play({{Step::changed, 61, 0}});
        QCOMPARE(f.fired, QStringList {QStringLiteral("press")});

        f.play({{Step::changed, 61, option | rightOptionSide}});
        // Stopping forgets the hold too: after the restart the late key-up finds nothing held, so
        // the list has two presses and no release.
        f.manager.stop();
        QVERIFY(!f.manager.isActive());
        QVERIFY(f.manager.start());
        f.play({{Step::changed, 61, 0}});
        QCOMPARE(f.fired, (QStringList {QStringLiteral("press"), QStringLiteral("press")}));
    }

    void newShortcutKeepsTheTap()
    {
        Fixture f(controlOptionV);
        QVERIFY(f.manager.start());
        const auto tap = f.taps.liveTap();
        const Hotkey controlK {40, control, QStringLiteral("K"), false};
        f.manager.setHotkey(controlK);
        // The same tap object stays in use and its swallowed chord is replaced in place, so no new
        // tap has to be created.
        QCOMPARE(f.taps.liveTap(), tap);
        QCOMPARE(tap->request.swallowed, std::optional<KeyChord>(KeyChord {40, control}));
        // The old chord no longer counts, so the one press comes from key 40.
        f.play({{Step::down, 9, control | option}, {Step::down, 40, control}});
        QCOMPARE(f.fired, QStringList {QStringLiteral("press")});
    }

    void callbacksDieWithTheManager()
    {
        FakeEventTaps taps;
        ManualMainQueue queue;
        QStringList fired;
        // Built without the Fixture so that the manager can be destroyed while the taps and the
        // queue live on. The release callback is null, as no release is to be reported.
        auto manager = std::make_unique<HotkeyManager>(
            taps, queue, rightOption, [&] { fired << QStringLiteral("press"); }, nullptr);
        QVERIFY(manager->start());
        // Keeps the tap's state alive after the manager has gone, so that its callback can still
        // be called.
        const auto tap = taps.liveTap();
        // The press is now queued but not run, so the manager goes away with a callback
        // outstanding.
        tap->callback({KeyEventType::flagsChanged, 61, option | rightOptionSide});
        manager.reset();
        QVERIFY(tap->removed);
        // An event that was already on its way when the tap went.
        tap->callback({KeyEventType::flagsChanged, 61, 0});
        // Neither the queued press nor the late event may reach the destroyed manager; both have
        // to end without a callback.
        queue.runPending();
        QVERIFY(fired.isEmpty());
    }
};

// Runs without a GUI application, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestHotkeyManager)
#include "TestHotkeyManager.moc"
