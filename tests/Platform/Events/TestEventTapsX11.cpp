/*
 * Sends key presses to a real X server and checks what EventTapsX11 reports for them.
 * SyntheticKeyboard has its own connection to the server, which types the keys and also plays the
 * other client that holds a grab. Events come back on the event-tap thread, where a Recorder
 * stores them under a lock until the test thread has waited for enough of them. Grabs and the
 * keymap belong to the server and not to one test, so a grab made here has to be released before
 * the next test relies on the key.
 */
#include "Platform/Events/EventTapThread.h"
#include "Platform/Events/EventTapsX11.h"
#include "Platform/Events/KeyEvent.h"
#include "Platform/Events/KeyTable.h"

#include "support/DesktopTestMain.h"
#include "support/SyntheticKeyboard.h"

#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// After the X11 headers: it needs them, and their macros must not reach Qt's.
#include "support/MovedKeysym.h"
#include "support/ReplacedKeysym.h"

namespace {

// Events a tap delivered on the event-tap thread.
class Recorder : public std::enable_shared_from_this<Recorder>
{
public:
    // Recorders are made here because callback() calls shared_from_this(), which throws for an
    // object that no shared_ptr owns.
    static std::shared_ptr<Recorder> make() { return std::make_shared<Recorder>(); }

    // The returned function owns a share of the recorder, so events can still arrive after the
    // test has dropped its own pointer. One test passes the callback of a temporary recorder and
    // depends on this.
    EventTapCallback callback()
    {
        return [self = shared_from_this()](const KeyEvent& event) {
            std::lock_guard lock(self->m_mutex);
            self->m_events.push_back(event);
            self->m_arrived.notify_all();
        };
    }

    // Waits until `count` events arrived; the limit only stops a broken run.
    std::vector<KeyEvent> waitFor(size_t count)
    {
        // Returns a copy of everything recorded so far, which can be more than count, or fewer
        // after the ten seconds. Callers therefore check the size or search the events. The
        // condition is tested before waiting, so events that came earlier are not missed.
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, std::chrono::seconds(10), [&] { return m_events.size() >= count; });
        return m_events;
    }

    // Makes the next waitFor() count from zero again.
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

private:
    // Guards m_events, which the event-tap thread fills and the test thread reads.
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<KeyEvent> m_events;
};

constexpr quint64 keyDownUp = eventMaskBit(KeyEventType::keyDown) | eventMaskBit(KeyEventType::keyUp);
// Key code 9 is what the taps report for the v key, whatever X keycode it has on this server.
const KeyChord controlOptionV {9, KeyTable::controlFlag | KeyTable::optionFlag};

} // namespace

class TestEventTapsX11 : public QObject
{
    Q_OBJECT

private:
    SyntheticKeyboard m_keyboard;
    // Declared before m_taps, which uses it: members are destroyed in reverse order, so the taps
    // go while the thread still exists.
    EventTapThread m_tapThread;
    EventTapsX11 m_taps {m_tapThread};

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_keyboard.isAvailable());
        QVERIFY(m_taps.isAvailable());
    }

    void modifierKeysAreWatchedBySide()
    {
        auto recorder = Recorder::make();
        // Without a chord the tap watches the keyboard and grabs nothing.
        auto tap = m_taps.create({keyEventsMask, std::nullopt}, recorder->callback());
        QVERIFY(tap);
        QVERIFY(tap->isValid());
        QVERIFY(tap->isEnabled());

        m_keyboard.key(XK_Alt_L, true);
        m_keyboard.key(XK_Alt_R, true);
        m_keyboard.key(XK_Alt_R, false);
        m_keyboard.key(XK_Alt_L, false);
        const auto events = recorder->waitFor(4);
        QCOMPARE(events.size(), size_t(4));
        const qint64 codes[] = {58, 61, 61, 58};
        // Left Alt adds 0x20 and right Alt 0x40. Left down gives 0x20, right down 0x60, right up
        // 0x20 again and left up 0. The option flag stays until the last Alt is released, so only
        // the low bits tell which side changed.
        const quint64 flags[]
            = {KeyTable::optionFlag | 0x20, KeyTable::optionFlag | 0x60, KeyTable::optionFlag | 0x20, 0};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(events[i].type, KeyEventType::flagsChanged);
            QCOMPARE(events[i].keyCode, codes[i]);
            QCOMPARE(events[i].flags, flags[i]);
        }
    }

    void chordIsGrabbedAndListed()
    {
        auto recorder = Recorder::make();
        auto tap = m_taps.create({keyEventsMask, controlOptionV}, recorder->callback());
        QVERIFY(tap);
        QVERIFY(tap->isEnabled());
        bool listed = false;
        // A tap that holds its chord is listed with its full mask; one that failed to get it lacks
        // the key-down and key-up bits.
        for (const EventTapInfo& info : m_taps.ownTaps())
            listed = listed || (info.id == tap->id() && info.eventsOfInterest == keyEventsMask);
        QVERIFY(listed);

        m_keyboard.key(XK_Control_L, true);
        m_keyboard.key(XK_Alt_L, true);
        m_keyboard.key(XK_v, true);
        m_keyboard.key(XK_v, false);
        m_keyboard.key(XK_Alt_L, false);
        m_keyboard.key(XK_Control_L, false);
        std::vector<KeyEvent> keys;
        // Six key changes are sent, four of them by modifiers. Leaving those out has to leave the
        // press and the release of v.
        for (const KeyEvent& event : recorder->waitFor(6)) {
            if (event.type != KeyEventType::flagsChanged)
                keys.push_back(event);
        }
        QCOMPARE(keys.size(), size_t(2));
        QCOMPARE(keys[0].type, KeyEventType::keyDown);
        QCOMPARE(keys[0].keyCode, qint64(9));
        // The mask keeps bits 17 to 20 and so drops the side bits, such as the 0x20 of left Alt.
        QCOMPARE(keys[0].flags & 0x1E0000, KeyTable::controlFlag | KeyTable::optionFlag);
        QCOMPARE(keys[1].type, KeyEventType::keyUp);
    }

    void chordHeldByAnotherClientIsNotListed()
    {
        const int v = XKeysymToKeycode(m_keyboard.display(), XK_v);
        XGrabKey(m_keyboard.display(), v, ControlMask | Mod1Mask, DefaultRootWindow(m_keyboard.display()), False,
            GrabModeAsync, GrabModeAsync);
        // The taps do not share this connection, and the server keeps no order between
        // connections. XSync makes sure the grab is in force before the tap asks for the same
        // chord.
        XSync(m_keyboard.display(), False);
        auto recorder = Recorder::make();
        auto tap = m_taps.create({keyEventsMask, controlOptionV}, recorder->callback());
        // Released only after create() has returned, so the tap has already failed to get the
        // chord, and it does not retry by itself.
        XUngrabKey(m_keyboard.display(), v, ControlMask | Mod1Mask, DefaultRootWindow(m_keyboard.display()));
        XSync(m_keyboard.display(), False);
        QVERIFY(tap);
        QVERIFY(!tap->isEnabled());
        for (const EventTapInfo& info : m_taps.ownTaps()) {
            if (info.id == tap->id())
                QCOMPARE(info.eventsOfInterest & keyDownUp, quint64(0));
        }
        // Once the other client lets go, enabling the tap takes the chord.
        tap->setEnabled(true);
        QVERIFY(tap->isEnabled());
    }

    void keymapChangeDisablesTheGrabUntilEnabledAgain()
    {
        auto recorder = Recorder::make();
        auto tap = m_taps.create({keyEventsMask, controlOptionV}, recorder->callback());
        QVERIFY(tap->isEnabled());

        // Move "v" to a keycode that is unused in the server's keymap.
        MovedKeysym moved(m_keyboard.display(), XK_v);
        QVERIFY(moved.isValid());
        const int freeCode = moved.newCode();

        auto events = recorder->waitFor(1);
        QVERIFY(!events.empty());
        QCOMPARE(events.back().type, KeyEventType::tapDisabled);
        QVERIFY(!tap->isEnabled());
        tap->setEnabled(true);
        QVERIFY(tap->isEnabled());
        // Drops the tapDisabled event, so the six events awaited below are the six key changes.
        recorder->clear();

        m_keyboard.key(XK_Control_L, true);
        m_keyboard.key(XK_Alt_L, true);
        m_keyboard.keycode(freeCode, true);
        m_keyboard.keycode(freeCode, false);
        m_keyboard.key(XK_Alt_L, false);
        m_keyboard.key(XK_Control_L, false);
        bool pressed = false;
        // The key is pressed by its new X keycode but still has to be reported as 9, because the
        // reported code follows the symbol.
        for (const KeyEvent& event : recorder->waitFor(6))
            pressed = pressed || (event.type == KeyEventType::keyDown && event.keyCode == 9);

        QVERIFY(pressed);
    }

    void chordHeldByAnotherClientIsTaken()
    {
        const int code = XKeysymToKeycode(m_keyboard.display(), XK_v);
        const Window root = DefaultRootWindow(m_keyboard.display());
        XGrabKey(m_keyboard.display(), code, ControlMask | Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
        XSync(m_keyboard.display(), False);
        auto tap = m_taps.create({keyEventsMask, controlOptionV}, Recorder::make()->callback());
        QVERIFY(tap);
        // The tap is valid even though another client has the chord. isChordTaken() tells this
        // case from a tap that is merely disabled, and enabling it tries the grab again.
        QVERIFY(tap->isValid());
        QVERIFY(tap->isChordTaken());
        QVERIFY(!tap->isEnabled());

        XUngrabKey(m_keyboard.display(), code, ControlMask | Mod1Mask, root);
        XSync(m_keyboard.display(), False);
        tap->setEnabled(true);
        QVERIFY(!tap->isChordTaken());
        QVERIFY(tap->isEnabled());
    }

    void typedKeysAndAltGrAreWatched()
    {
        // Turns the right Alt key into AltGr. It is then pressed by keycode, since it no longer
        // carries the Alt_R symbol.
        ReplacedKeysym altGr(m_keyboard.display(), XK_Alt_R, XK_ISO_Level3_Shift);
        QVERIFY(altGr.isValid());
        auto recorder = Recorder::make();
        auto tap
            = m_taps.create({keyEventsMask | eventMaskBit(KeyEventType::keyTyped), std::nullopt}, recorder->callback());
        QVERIFY(tap);

        m_keyboard.keycode(altGr.code(), true);
        m_keyboard.key(XK_q, true);
        m_keyboard.key(XK_q, false);
        m_keyboard.keycode(altGr.code(), false);
        // Four key changes give three events: the press of q arrives as keyTyped and its release
        // is not reported. AltGr keeps right Alt's code 61, and levelShift marks it at press and
        // release alike.
        const auto events = recorder->waitFor(3);
        QCOMPARE(events.size(), size_t(3));
        QCOMPARE(events[0].type, KeyEventType::flagsChanged);
        QCOMPARE(events[0].keyCode, 61);
        QVERIFY(events[0].levelShift);
        QCOMPARE(events[1].type, KeyEventType::keyTyped);
        QCOMPARE(events[1].keyCode, KeyTable::keyCode(XK_q).value_or(-1));
        QCOMPARE(events[2].type, KeyEventType::flagsChanged);
        QVERIFY(events[2].levelShift);
    }

    void keyboardGrabOfAnotherClientIsSecureInput()
    {
        // Checked before the grab as well, so that a grab left over from elsewhere cannot pass for
        // the one made here.
        QVERIFY(!m_taps.isSecureInputEnabled());
        QCOMPARE(XGrabKeyboard(m_keyboard.display(), DefaultRootWindow(m_keyboard.display()), False, GrabModeAsync,
                     GrabModeAsync, CurrentTime),
            GrabSuccess);
        XSync(m_keyboard.display(), False);
        QVERIFY(m_taps.isSecureInputEnabled());
        XUngrabKeyboard(m_keyboard.display(), CurrentTime);
        // XUngrabKeyboard only queues a request. Without the sync, the taps could ask while the
        // server still holds the grab.
        XSync(m_keyboard.display(), False);
        QVERIFY(!m_taps.isSecureInputEnabled());
    }
};

MIRVANE_DESKTOP_GUILESS_TEST_MAIN(TestEventTapsX11)
#include "TestEventTapsX11.moc"
