#include "Input/EscapeMonitor.h"
#include "Input/HotkeyManager.h"
#include "Input/HotkeySetup.h"
#include "Input/ModifierFlags.h"
#include "Permissions/PermissionsManager.h"
#include "Platform/Events/EventTapThread.h"
#include "Platform/Events/EventTapsX11.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "Platform/Foundation/UserDefaults.h"

#include "Fakes/FakeAccessibilityPermission.h"
#include "Fakes/FakeDesktopSettings.h"
#include "Fakes/FakeMicrophonePermission.h"
#include "Fakes/FakeShortcutHost.h"
#include "support/DesktopTestMain.h"
#include "support/SyntheticKeyboard.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// After the X11 headers: it needs them, and their macros must not reach Qt's.
#include "support/MovedKeysym.h"
#include "support/ReplacedKeysym.h"

namespace {

// The application's shortcut handling on the real taps, with accessibility granted.
struct SetupFixture
{
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("defaults.json"))};
    FakeAccessibilityPermission accessibility;
    FakeMicrophonePermission microphone;
    FakeDesktopSettings settings;
    std::unique_ptr<PermissionsManager> permissions;
    FakeShortcutHost host;
    std::unique_ptr<HotkeySetup> setup;

    SetupFixture(EventTaps& taps, MainQueue& queue)
    {
        accessibility.trusted = true;
        permissions = std::make_unique<PermissionsManager>(
            accessibility, microphone, settings, queue, Clock::system(), defaults);
        setup = std::make_unique<HotkeySetup>(host, *permissions, taps, queue, Clock::system(), defaults);
        host.permissions = permissions.get();
        host.accessibility = &accessibility;
        host.setup = setup.get();
    }
};

// A focused window of the test's own, which sees the focus leave it whenever another client
// grabs the keyboard.
class FocusWitness
{
public:
    explicit FocusWitness(Display* display)
        : m_display(display)
    {
        m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
        XSelectInput(display, m_window, FocusChangeMask | StructureNotifyMask);
        XMapWindow(display, m_window);
        XEvent event;
        XWindowEvent(display, m_window, StructureNotifyMask, &event);
        while (event.type != MapNotify)
            XWindowEvent(display, m_window, StructureNotifyMask, &event);
        XSetInputFocus(display, m_window, RevertToParent, CurrentTime);
        XSync(display, False);
        grabsSeen();
    }
    ~FocusWitness()
    {
        XDestroyWindow(m_display, m_window);
        XSync(m_display, False);
    }

    // Focus changes caused by keyboard grabs since the last call.
    int grabsSeen()
    {
        XSync(m_display, False);
        int grabs = 0;
        XEvent event;
        while (XCheckWindowEvent(m_display, m_window, FocusChangeMask, &event)) {
            if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
                ++grabs;
        }
        return grabs;
    }

private:
    Display* m_display;
    Window m_window = 0;
};

const Hotkey rightOption = Hotkey::modifierOnly(61, ModifierFlag::option);
const Hotkey controlOptionV {9, ModifierFlag::control | ModifierFlag::option, QStringLiteral("V"), false};

// The helper's text field, in another process: what it received.
class EchoField
{
public:
    bool start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(MIRVANE_KEY_ECHO_FIELD), {});
        if (!m_process.waitForStarted())
            return false;
        return waitForLine(QStringLiteral("ready"));
    }
    ~EchoField()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // Reads lines until `line` arrives; the limit only stops a broken run.
    bool waitForLine(const QString& line)
    {
        while (!m_lines.contains(line)) {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
            if (m_lines.contains(line))
                break;
            if (!m_process.waitForReadyRead(10000))
                return false;
        }
        return true;
    }
    const QStringList& lines() const { return m_lines; }

private:
    QProcess m_process;
    QStringList m_lines;
};

// The window the window manager has made active, as it says on the root window.
QString activeWindowId()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    xprop.waitForFinished();
    return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
}

} // namespace

class TestShortcutsOnX11 : public QObject
{
    Q_OBJECT

private:
    void tap(KeySym sym)
    {
        m_keyboard.key(sym, true);
        m_keyboard.key(sym, false);
    }
    void chord(KeySym sym)
    {
        m_keyboard.key(XK_Control_L, true);
        m_keyboard.key(XK_Alt_L, true);
        tap(sym);
        m_keyboard.key(XK_Alt_L, false);
        m_keyboard.key(XK_Control_L, false);
    }

    // Whether some other client holds Ctrl+Alt on this keycode (this one's grab is refused).
    bool chordIsTaken(int code)
    {
        static int refused = 0;
        refused = 0;
        XSync(m_keyboard.display(), False);
        auto previous = XSetErrorHandler([](Display*, XErrorEvent* error) {
            refused = error->error_code == BadAccess;
            return 0;
        });
        XGrabKey(m_keyboard.display(), code, ControlMask | Mod1Mask, DefaultRootWindow(m_keyboard.display()), False,
            GrabModeAsync, GrabModeAsync);
        XSync(m_keyboard.display(), False);
        XSetErrorHandler(previous);
        if (!refused) {
            XUngrabKey(m_keyboard.display(), code, ControlMask | Mod1Mask, DefaultRootWindow(m_keyboard.display()));
            XSync(m_keyboard.display(), False);
        }
        return refused;
    }

    SyntheticKeyboard m_keyboard;
    EventTapThread m_tapThread;
    EventTapsX11 m_taps {m_tapThread};
    std::unique_ptr<QtMainQueue> m_queue;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_keyboard.isAvailable());
        QVERIFY(m_taps.isAvailable());
        m_queue = std::make_unique<QtMainQueue>();
    }

    // Held alone, Right Alt is one press and one release, although the tap sends a Ctrl of its
    // own while it is held; with any other key it was a chord: the press is abandoned. Not Tab:
    // the window manager's Alt+Tab switcher, begun after the keys were already up, would keep the
    // keyboard grabbed until some later test's Alt release.
    void holdingRightAltGivesOnePressAndOneRelease()
    {
        int presses = 0;
        int releases = 0;
        int abandoned = 0;
        HotkeyManager manager(
            m_taps, *m_queue, rightOption, [&] { ++presses; }, [&] { ++releases; },
            QStringLiteral("hold %1 to dictate."), [&](qint64) { ++abandoned; });
        QVERIFY(manager.start());
        m_keyboard.key(XK_Alt_R, true);
        QTRY_COMPARE(presses, 1);
        m_keyboard.key(XK_Alt_R, false);
        QTRY_COMPARE(releases, 1);

        m_keyboard.key(XK_Alt_R, true);
        QTRY_COMPARE(presses, 2);
        tap(XK_x);
        m_keyboard.key(XK_Alt_L, true);
        m_keyboard.key(XK_Alt_L, false);
        m_keyboard.key(XK_Alt_R, false);
        QTRY_COMPARE(abandoned, 1);
        // The next hold alone is whole again: its release follows the abandoned one's silence.
        m_keyboard.key(XK_Alt_R, true);
        m_keyboard.key(XK_Alt_R, false);
        QTRY_COMPARE(releases, 2);
        QCOMPARE(presses, 3);
        QCOMPARE(abandoned, 1);
    }

    void chordIsSwallowed()
    {
        EchoField field;
        QVERIFY(field.start());
        int presses = 0;
        int releases = 0;
        HotkeyManager manager(
            m_taps, *m_queue, controlOptionV, [&] { ++presses; }, [&] { ++releases; });
        QVERIFY(manager.start());

        chord(XK_v);
        QTRY_COMPARE(releases, 1);
        QCOMPARE(presses, 1);
        // The field's next key shows whether the chord got there before it.
        tap(XK_x);
        QVERIFY(field.waitForLine(QStringLiteral("key X")));
        QVERIFY2(!field.lines().contains(QStringLiteral("key V")), qPrintable(field.lines().join(u',')));

        // With Shift it is another chord, which reaches the field.
        m_keyboard.key(XK_Shift_L, true);
        chord(XK_v);
        m_keyboard.key(XK_Shift_L, false);
        QVERIFY(field.waitForLine(QStringLiteral("key V")));
        QCOMPARE(presses, 1);
    }

    void escPassesWhileDisarmedAndIsSwallowedWhileArmed()
    {
        EchoField field;
        QVERIFY(field.start());
        int cancels = 0;
        EscapeMonitor monitor(m_taps, *m_queue, [&] { ++cancels; });
        QVERIFY(monitor.start());

        tap(XK_Escape);
        QVERIFY(field.waitForLine(QStringLiteral("key Esc")));
        QCOMPARE(field.lines().count(QStringLiteral("key Esc")), 1);

        monitor.setArmed(true);
        tap(XK_Escape);
        QTRY_COMPARE(cancels, 1);
        tap(XK_x);
        QVERIFY(field.waitForLine(QStringLiteral("key X")));
        QCOMPARE(field.lines().count(QStringLiteral("key Esc")), 1);

        monitor.setArmed(false);
        tap(XK_Escape);
        tap(XK_z);
        QVERIFY(field.waitForLine(QStringLiteral("key Z")));
        QCOMPARE(field.lines().count(QStringLiteral("key Esc")), 2);
        QCOMPARE(cancels, 1);
    }

    // The window manager binds Alt+Esc; while the talk key is held that Esc cancels and is taken
    // from every other client, the window manager included.
    void escWhileHoldingTheTalkKeyCancelsAndIsSwallowed()
    {
        EchoField field;
        QVERIFY(field.start());
        SetupFixture f(m_taps, *m_queue);
        f.setup->setupHotkey();
        QVERIFY(f.host.hotkeyReady);
        const QString fieldWindow = activeWindowId();

        m_keyboard.key(XK_Alt_R, true);
        QTRY_COMPARE(f.host.state, DictationState::recording);
        tap(XK_Escape);
        QTRY_COMPARE(f.host.calls.value(1), QStringLiteral("cancel"));
        m_keyboard.key(XK_Alt_R, false);
        tap(XK_x);
        QVERIFY(field.waitForLine(QStringLiteral("key X")));
        QVERIFY2(!field.lines().contains(QStringLiteral("key Esc")), qPrintable(field.lines().join(u',')));
        QCOMPARE(activeWindowId(), fieldWindow);
    }

    // A lone Alt tap opens menu bars: while the talk key is held, the focused application sees a
    // neutral Ctrl tap between its press and its release.
    void heldTalkKeyIsNoLoneAltTapForTheFocusedApplication()
    {
        EchoField field;
        QVERIFY(field.start());
        SetupFixture f(m_taps, *m_queue);
        f.setup->setupHotkey();
        QVERIFY(f.host.hotkeyReady);

        m_keyboard.key(XK_Alt_R, true);
        QTRY_COMPARE(f.host.state, DictationState::recording);
        m_keyboard.key(XK_Alt_R, false);
        QTRY_COMPARE(f.host.state, DictationState::idle);
        tap(XK_x);
        QVERIFY(field.waitForLine(QStringLiteral("key X")));
        const QStringList& seen = field.lines();
        QVERIFY2(seen.indexOf(QStringLiteral("key Alt")) >= 0
                && seen.indexOf(QStringLiteral("key Alt")) < seen.indexOf(QStringLiteral("key Control")),
            qPrintable(seen.join(u',')));
    }

    void everyTapEndsInBothModes_data()
    {
        QTest::addColumn<TalkMode>("mode");
        QTest::addColumn<int>("holdMs");
        for (int hold : {0, 1, 10, 50, 150}) {
            QTest::addRow("hold mode, %d ms", hold) << TalkMode::hold << hold;
            QTest::addRow("toggle mode, %d ms", hold) << TalkMode::toggle << hold;
        }
    }

    // The real taps, with Esc armed and disarmed on every start and stop as the application does.
    void everyTapEndsInBothModes()
    {
        QFETCH(TalkMode, mode);
        QFETCH(int, holdMs);
        SetupFixture f(m_taps, *m_queue);
        f.host.talk = mode;
        f.setup->setupHotkey();
        QVERIFY(f.host.hotkeyReady);
        const auto tapTalkKey = [&] {
            m_keyboard.key(XK_Alt_R, true);
            QTest::qSleep(holdMs);
            m_keyboard.key(XK_Alt_R, false);
        };

        const QStringList startAndStop {QStringLiteral("start insert"), QStringLiteral("stop insert")};
        tapTalkKey();
        if (mode == TalkMode::toggle) {
            QTRY_COMPARE(f.host.state, DictationState::recording);
            tapTalkKey();
        }
        QTRY_COMPARE(f.host.calls, startAndStop);
        QCOMPARE(f.host.state, DictationState::idle);
        // Nothing is left held: the next tap starts again.
        f.host.calls.clear();
        tapTalkKey();
        QTRY_COMPARE(f.host.calls.value(0), QStringLiteral("start insert"));
    }

    void refreshWithHealthyTapsNeverGrabsTheKeyboard()
    {
        FocusWitness witness(m_keyboard.display());
        SetupFixture f(m_taps, *m_queue);
        f.setup->setupHotkey();
        QVERIFY(f.host.hotkeyReady);
        for (int refresh = 0; refresh < 5; ++refresh)
            f.host.refreshPermissions();
        QCOMPARE(witness.grabsSeen(), 0);
        // The witness does see a probe.
        QVERIFY(!m_taps.isSecureInputEnabled());
        QVERIFY(witness.grabsSeen() > 0);
    }

    void chordHeldByAnotherClientIsInUse()
    {
        const int code = XKeysymToKeycode(m_keyboard.display(), XK_v);
        const Window root = DefaultRootWindow(m_keyboard.display());
        XGrabKey(m_keyboard.display(), code, ControlMask | Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
        XSync(m_keyboard.display(), False);
        SetupFixture f(m_taps, *m_queue);
        f.setup->setupHotkey();
        XUngrabKey(m_keyboard.display(), code, ControlMask | Mod1Mask, root);
        XSync(m_keyboard.display(), False);

        QCOMPARE(f.host.inUse, QList<Hotkey::Slot> {Hotkey::Slot::pasteLast});
        QCOMPARE(toString(f.host.card), QStringLiteral("shortcutInUse"));
        QVERIFY(f.host.hotkeyReady);
        m_keyboard.key(XK_Alt_R, true);
        m_keyboard.key(XK_Alt_R, false);
        QTRY_COMPARE(f.host.calls, (QStringList {QStringLiteral("start insert"), QStringLiteral("stop insert")}));

        // Once the other client lets go, a refresh takes the chord.
        f.host.refreshPermissions();
        QVERIFY(f.host.inUse.isEmpty());
        QCOMPARE(toString(f.host.card), QStringLiteral("nil"));
        QVERIFY(f.setup->pasteLastHotkeyManager()->isActive());
    }

    void altGrCharactersStartNoDictation()
    {
        ReplacedKeysym altGr(m_keyboard.display(), XK_Alt_R, XK_ISO_Level3_Shift);
        QVERIFY(altGr.isValid());
        SetupFixture f(m_taps, *m_queue);
        f.setup->setupHotkey();
        QVERIFY(f.host.hotkeyReady);

        // AltGr+Q, AltGr+E, AltGr+7 as typed: "@", "€", "{".
        for (KeySym sym : {XK_q, XK_e, XK_7}) {
            m_keyboard.keycode(altGr.code(), true);
            tap(sym);
            m_keyboard.keycode(altGr.code(), false);
        }
        // AltGr held alone is still the talk shortcut; once its dictation has come and gone,
        // every earlier event has been handled.
        m_keyboard.keycode(altGr.code(), true);
        QTRY_COMPARE(f.host.calls, QStringList {QStringLiteral("start insert")});
        m_keyboard.keycode(altGr.code(), false);
        QTRY_COMPARE(f.host.calls, (QStringList {QStringLiteral("start insert"), QStringLiteral("stop insert")}));
        QVERIFY(f.setup->talkHotkeyManager()->isLevelShift());
    }

    void lostGrabIsTakenAgain()
    {
        int presses = 0;
        HotkeyManager manager(
            m_taps, *m_queue, controlOptionV, [&] { ++presses; }, nullptr);
        QVERIFY(manager.start());

        // Another client moves "v" to a keycode of its own: the grab on the old one is lost.
        MovedKeysym moved(m_keyboard.display(), XK_v);
        QVERIFY(moved.isValid());
        const int freeCode = moved.newCode();

        // Ready once the chord on its new keycode reaches the manager. A chord sent before the
        // tap has grabbed again goes to the focused window, so send it until one arrives; probing
        // with a grab of our own would race the tap's grab.
        QTRY_VERIFY([&] {
            if (presses == 0)
                chord(XK_v);
            return presses > 0;
        }());
        QVERIFY(chordIsTaken(freeCode));
        QVERIFY(manager.isActive());
    }
};

MIRVANE_DESKTOP_GUILESS_TEST_MAIN(TestShortcutsOnX11)
#include "TestShortcutsOnX11.moc"
