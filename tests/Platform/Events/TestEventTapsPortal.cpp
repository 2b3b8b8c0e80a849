/*
 * Plays a desktop's shortcut portal on a private bus and checks what EventTapsPortal and the
 * HotkeyManager above it make of the answers. Starting a manager asks the taps for a shortcut. The
 * session with the portal opens later, while the event loop runs, and shortcutsRegistered or
 * refused tells how it went. An activation sent by the fake portal travels over the bus to the
 * taps and then waits in a ManualMainQueue until runPending() lets the manager's callbacks fill a
 * list. A test therefore has to wait for registration before it activates anything, and has to run
 * both the event loop and the queue before it reads the list.
 */
#include "Platform/Events/EventTapsPortal.h"

#include "Input/HotkeyManager.h"
#include "Input/ModifierFlags.h"
#include "Platform/Events/KeyEvent.h"
#include "Platform/Events/KeyTable.h"

#include "Fakes/FakeDesktopPortal.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "support/PrivateBus.h"

#include <QSignalSpy>
#include <QtTest>

#include <optional>

namespace {

using Shortcut = FakeDesktopPortal::Shortcut;

// A modifier held alone, which the portal knows by the name of the key and its side: Alt_R.
const Hotkey rightAlt = Hotkey::modifierOnly(VirtualKey::rightOption, ModifierFlag::option);
// Key code 2 with control and option is the shortcut the portal is asked for as CTRL+ALT+d.
const Hotkey controlAltD {2, ModifierFlag::control | ModifierFlag::option, QStringLiteral("D"), false};

// A shortcut manager on the portal's taps, counting what it reports; with `hearsTaps`, a press
// and release that came together count as a tap, else as a release.
struct Manager
{
    // Declared before the manager, so the list exists before a callback can run and is destroyed
    // after the manager.
    QStringList fired;
    HotkeyManager manager;

    // The callbacks capture this, so a Manager has to stay where it was constructed; the tests
    // keep it as a local variable. Without hearsTaps an empty function is passed in place of the
    // tap callback. The std::function is spelled out because a lambda and nullptr have no common
    // type for the conditional.
    Manager(EventTaps& taps, MainQueue& queue, const Hotkey& hotkey, bool hearsTaps = false)
        : manager(
            taps, queue, hotkey, [this] { fired << QStringLiteral("press"); },
            [this] { fired << QStringLiteral("release"); }, QStringLiteral("hold %1 to dictate."), nullptr,
            hearsTaps ? std::function<void()>([this] { fired << QStringLiteral("tap"); }) : nullptr)
    {
    }
};

} // namespace

// The test functions share only the bus. Each one that needs a portal makes its own
// FakeDesktopPortal and EventTapsPortal, so its session count starts at zero.
class TestEventTapsPortal : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, and so outlasts the portals and taps that the test
    // functions connect to it.
    PrivateBus m_bus;

    // Returns a copy of the newest session, or nothing while none has been opened. Callers
    // dereference the result unchecked, so they first wait for shortcutsRegistered.
    static std::optional<FakeDesktopPortal::Session> lastSession(const FakeDesktopPortal& portal)
    {
        const auto sessions = portal.shortcutSessions();
        if (sessions.empty())
            return std::nullopt;
        return sessions.back();
    }

private Q_SLOTS:
    // An empty address means there is no bus to connect to. A failure here makes Qt Test skip the
    // test functions, instead of letting each run into its own timeouts.
    void initTestCase() { QVERIFY(!m_bus.address().isEmpty()); }

    void triggerNames_data()
    {
        // With alone set, the key is itself the modifier and its name is the whole trigger.
        // Otherwise the flags become prefixes joined by plus signs in front of the key's name.
        QTest::addColumn<qint64>("keyCode");
        QTest::addColumn<quint64>("flags");
        QTest::addColumn<bool>("alone");
        QTest::addColumn<QString>("trigger");
        // The option flag is set here too, yet the trigger is Alt_R and not ALT+Alt_R: for a key
        // alone the flag adds no prefix.
        QTest::newRow("right alt alone") << VirtualKey::rightOption << quint64(KeyTable::optionFlag) << true
                                         << QStringLiteral("Alt_R");
        QTest::newRow("right ctrl alone")
            << VirtualKey::rightControl << quint64(KeyTable::controlFlag) << true << QStringLiteral("Control_R");
        // Control gives CTRL, option gives ALT and key code 2 gives a lower-case d, hence
        // CTRL+ALT+d.
        QTest::newRow("ctrl alt letter") << qint64(2) << quint64(KeyTable::controlFlag | KeyTable::optionFlag) << false
                                         << QStringLiteral("CTRL+ALT+d");
        QTest::newRow("super space") << VirtualKey::space << quint64(KeyTable::commandFlag) << false
                                     << QStringLiteral("LOGO+space");
        QTest::newRow("shift escape") << VirtualKey::escape << quint64(KeyTable::shiftFlag) << false
                                      << QStringLiteral("SHIFT+Escape");
        // A key without a portal name gives an empty trigger, not a made-up one.
        QTest::newRow("fn has no name") << VirtualKey::function << quint64(0) << true << QString();
    }
    void triggerNames()
    {
        QFETCH(qint64, keyCode);
        QFETCH(quint64, flags);
        QFETCH(bool, alone);
        QFETCH(QString, trigger);
        // triggerOf is static and works from its arguments alone, so this test needs neither
        // portal nor bus.
        QCOMPARE(EventTapsPortal::triggerOf({keyCode, flags, 0}, alone), trigger);
    }

    // Both shortcuts go into one session's CreateSession, and the portal's signals become one
    // press and one release each, however often a held key repeats Activated.
    void shortcutsArePressedAndReleased()
    {
        // The portal has to be serving before the taps are constructed, since they are asked at
        // once whether they are available.
        FakeDesktopPortal portal(m_bus.address());
        QVERIFY(portal.isServing());
        EventTapsPortal taps(m_bus.client());
        QVERIFY(taps.isAvailable());
        ManualMainQueue queue;
        Manager talk(taps, queue, rightAlt);
        Manager notes(taps, queue, controlAltD);
        // The spy is connected before the managers start, so the signal cannot slip by before
        // wait() is called.
        QSignalSpy registered(&taps, &EventTapsPortal::shortcutsRegistered);
        // Both managers start before the event loop runs again. That is how their two shortcuts
        // end up in a single session, as the count below checks.
        QVERIFY(talk.manager.start());
        QVERIFY(notes.manager.start());
        QVERIFY(registered.wait());

        const auto session = *lastSession(portal);
        QCOMPARE(portal.shortcutSessions().size(), size_t(1));
        QCOMPARE(session.token, QString::fromLatin1(EventTapsPortal::sessionToken));
        // The list follows the order in which the managers were started, and both strings of an
        // entry are the trigger's name.
        QCOMPARE(session.shortcuts,
            (std::vector<Shortcut> {{QStringLiteral("Alt_R"), QStringLiteral("Alt_R")},
                {QStringLiteral("CTRL+ALT+d"), QStringLiteral("CTRL+ALT+d")}}));
        QCOMPARE(taps.ownTaps().size(), size_t(2));

        // Three activations without a release in between are one held key, so they add one press.
        // The second deactivation further down finds nothing held and adds no release.
        for (int repeat = 0; repeat < 3; ++repeat)
            portal.activate(QStringLiteral("Alt_R"));
        portal.deactivate(QStringLiteral("Alt_R"));
        portal.deactivate(QStringLiteral("Alt_R"));
        portal.activate(QStringLiteral("CTRL+ALT+d"));
        portal.activate(QStringLiteral("CTRL+ALT+d"));
        portal.deactivate(QStringLiteral("CTRL+ALT+d"));
        // The comma expression empties the queue at every attempt, while QTRY_VERIFY runs the
        // event loop in between; the extra parentheses keep it one macro argument. Waiting for
        // notes is enough for both, because its signals were sent last.
        QTRY_VERIFY((queue.runPending(), notes.fired.size() == 2));
        QCOMPARE(talk.fired, (QStringList {QStringLiteral("press"), QStringLiteral("release")}));
        QCOMPARE(notes.fired, (QStringList {QStringLiteral("press"), QStringLiteral("release")}));
    }

    // KDE Plasma 6 sends a modifier alone's Activated at its release, 1 ms before Deactivated:
    // a tap. Plasma 5.27 sends them at the press and at the release: a hold. Behind a newer
    // portal, which passes CreateSession's shortcuts on no more, Plasma 6 takes them through
    // BindShortcuts, and the modifier still taps.
    void whenTheDesktopTellsDecidesTapOrHold_data()
    {
        // Seconds between Activated and Deactivated on the manual clock. 0.001 has to count as a
        // tap and 0.3 as a hold, so the limit lies somewhere between the two.
        QTest::addColumn<double>("apart");
        QTest::addColumn<bool>("newerPortal");
        QTest::addColumn<QString>("second");
        QTest::newRow("Plasma 6: together at the release") << 0.001 << false << QStringLiteral("tap");
        QTest::newRow("Plasma 6 behind a newer portal") << 0.001 << true << QStringLiteral("tap");
        QTest::newRow("Plasma 5.27: held 0.3 s") << 0.3 << false << QStringLiteral("release");
    }
    void whenTheDesktopTellsDecidesTapOrHold()
    {
        QFETCH(double, apart);
        QFETCH(bool, newerPortal);
        QFETCH(QString, second);
        FakeDesktopPortal portal(m_bus.address());
        if (newerPortal)
            portal.dropSessionShortcuts();
        // The taps measure the gap with this clock, so a slow machine cannot turn a tap into a
        // hold.
        ManualClock clock;
        EventTapsPortal taps(m_bus.client(),
            newerPortal ? EventTapsPortal::Binding::bindAfterCreateSession : EventTapsPortal::Binding::inCreateSession,
            clock);
        ManualMainQueue queue;
        Manager talk(taps, queue, rightAlt, true);
        QSignalSpy registered(&taps, &EventTapsPortal::shortcutsRegistered);
        QVERIFY(talk.manager.start());
        QVERIFY(registered.wait());
        // Bound after the session only where the session cannot take them.
        const std::vector<Shortcut> bound = newerPortal
            ? std::vector<Shortcut> {{QStringLiteral("Alt_R"), QStringLiteral("Alt_R")}}
            : std::vector<Shortcut> {};
        QCOMPARE(lastSession(portal)->bound, bound);
        // The desktop reports releases under both of these bindings, so no trigger has to fall
        // back to toggling.
        QVERIFY(taps.toggledTriggers().isEmpty());
        portal.activate(QStringLiteral("Alt_R"));
        // The press has to be received before the clock moves. If both signals were handled after
        // the advance, they would carry the same time and the 0.3 s hold would look like a tap. It
        // also shows that the press is reported at once, before anyone can know which of the two
        // it will be.
        QTRY_VERIFY((queue.runPending(), talk.fired.size() == 1));
        clock.advance(apart);
        portal.deactivate(QStringLiteral("Alt_R"));
        QTRY_VERIFY((queue.runPending(), talk.fired.size() == 2));
        QCOMPARE(talk.fired, (QStringList {QStringLiteral("press"), second}));
    }

    // KDE takes Left and Right Alt for one key: the tap made first (talk) keeps it.
    void aModifierOfEitherSideGoesToTheFirstTap()
    {
        FakeDesktopPortal portal(m_bus.address());
        EventTapsPortal taps(m_bus.client());
        ManualMainQueue queue;
        Manager talk(taps, queue, rightAlt);
        Manager notes(taps, queue, Hotkey::modifierOnly(VirtualKey::leftOption, ModifierFlag::option));
        QSignalSpy registered(&taps, &EventTapsPortal::shortcutsRegistered);
        QVERIFY(talk.manager.start());
        // Starting still succeeds for the second manager, although its trigger is left out of the
        // session.
        QVERIFY(notes.manager.start());
        QVERIFY(registered.wait());
        QCOMPARE(lastSession(portal)->shortcuts,
            (std::vector<Shortcut> {{QStringLiteral("Alt_R"), QStringLiteral("Alt_R")}}));
        portal.activate(QStringLiteral("Alt_R"));
        portal.deactivate(QStringLiteral("Alt_R"));
        QTRY_VERIFY((queue.runPending(), talk.fired.size() == 2));
        // Checked only after talk has heard both signals, so a report meant for notes would have
        // had its chance to arrive.
        QVERIFY(notes.fired.isEmpty());
    }

    void onlyThePortalIsBelieved()
    {
        FakeDesktopPortal portal(m_bus.address());
        EventTapsPortal taps(m_bus.client());
        ManualMainQueue queue;
        Manager talk(taps, queue, rightAlt);
        QSignalSpy registered(&taps, &EventTapsPortal::shortcutsRegistered);
        QVERIFY(talk.manager.start());
        QVERIFY(registered.wait());

        // The forged activation goes out ahead of the real pair, and the list must still come to
        // one press and one release.
        portal.forgeActivation(m_bus.address(), QStringLiteral("Alt_R"));
        portal.activate(QStringLiteral("Alt_R"));
        portal.deactivate(QStringLiteral("Alt_R"));
        // Waits for at least two reports, not exactly two: a surplus one then fails the comparison
        // below, which prints the list, instead of running into the timeout.
        QTRY_VERIFY((queue.runPending(), talk.fired.size() >= 2));
        QCOMPARE(talk.fired, (QStringList {QStringLiteral("press"), QStringLiteral("release")}));
    }

    // A changed shortcut, or one that is only wanted now and then (Esc while recording), opens a
    // new session under the same token, so that the desktop keeps the user's own binding.
    void changedShortcutsReopenTheSession()
    {
        FakeDesktopPortal portal(m_bus.address());
        EventTapsPortal taps(m_bus.client());
        ManualMainQueue queue;
        Manager talk(taps, queue, rightAlt);
        QVERIFY(talk.manager.start());
        QTRY_COMPARE(portal.shortcutSessions().size(), size_t(1));

        // From here the sessions go from one to four, holding one, one, two and one shortcuts:
        // right Alt, right Ctrl, right Ctrl with Escape, and right Ctrl again.
        talk.manager.setHotkey(Hotkey::modifierOnly(VirtualKey::rightControl, ModifierFlag::control));
        QTRY_COMPARE(portal.shortcutSessions().size(), size_t(2));
        auto sessions = portal.shortcutSessions();
        // Sessions are listed oldest first and closed ones stay in the list, so the count only
        // grows and an index keeps its meaning.
        QVERIFY(sessions[0].closed);
        QCOMPARE(sessions[1].token, sessions[0].token);
        QCOMPARE(sessions[1].shortcuts,
            (std::vector<Shortcut> {{QStringLiteral("Control_R"), QStringLiteral("Control_R")}}));

        // The last field is false, so the tap is created disabled. Its callback is empty because
        // only the sessions matter here.
        auto escape = taps.create({keyEventsMask, KeyChord {VirtualKey::escape, 0, 0}, false}, [](const KeyEvent&) {});
        QVERIFY(escape);
        // A disabled tap asks for nothing.
        QTest::qWait(0);
        QCOMPARE(portal.shortcutSessions().size(), size_t(2));
        escape->setEnabled(true);
        QTRY_COMPARE(portal.shortcutSessions().size(), size_t(3));
        QCOMPARE(portal.shortcutSessions()[2].shortcuts.size(), size_t(2));
        // Destroying the tap withdraws its shortcut, which again takes a new session.
        escape.reset();
        QTRY_COMPARE(portal.shortcutSessions().size(), size_t(4));
        QCOMPARE(portal.shortcutSessions()[3].shortcuts.size(), size_t(1));
    }

    // KDE sends no release for a key held while its session is replaced: Escape, wanted while
    // the talk key is held, joins at the release.
    void aNewSessionWaitsForTheHeldKey()
    {
        FakeDesktopPortal portal(m_bus.address());
        EventTapsPortal taps(m_bus.client());
        ManualMainQueue queue;
        Manager talk(taps, queue, rightAlt);
        QSignalSpy registered(&taps, &EventTapsPortal::shortcutsRegistered);
        QVERIFY(talk.manager.start());
        // The session exists before its shortcuts are bound: an activation sent in between is lost.
        QVERIFY(registered.wait());
        QCOMPARE(portal.shortcutSessions().size(), size_t(1));
        portal.activate(QStringLiteral("Alt_R"));
        QTRY_VERIFY((queue.runPending(), talk.fired.size() == 1));

        // This tap is enabled from the start, so it wants a new session at once, but right Alt is
        // still down and the count has to stay at one.
        auto escape = taps.create({keyEventsMask, KeyChord {VirtualKey::escape, 0, 0}, true}, [](const KeyEvent&) {});
        QTest::qWait(0);
        QCOMPARE(portal.shortcutSessions().size(), size_t(1));
        portal.deactivate(QStringLiteral("Alt_R"));
        // The release has to reach talk through the old session first. Only then is the second one
        // opened, with both shortcuts in it.
        QTRY_VERIFY((queue.runPending(), talk.fired.size() == 2));
        QCOMPARE(talk.fired, (QStringList {QStringLiteral("press"), QStringLiteral("release")}));
        QTRY_COMPARE(portal.shortcutSessions().size(), size_t(2));
        QCOMPARE(portal.shortcutSessions()[1].shortcuts.size(), size_t(2));
    }

    // GNOME 48 takes the shortcuts through BindShortcuts, which asks the user, and answers 2
    // with the added shortcuts in its results. A chord is held: its extra Activated at the key's
    // release changes nothing. A modifier alone gets only presses: they toggle.
    void gnomeBindsAndAModifierAloneToggles()
    {
        FakeDesktopPortal portal(m_bus.address());
        EventTapsPortal taps(m_bus.client(), EventTapsPortal::Binding::bindShortcuts);
        ManualMainQueue queue;
        Manager talk(taps, queue, rightAlt);
        Manager notes(taps, queue, controlAltD);
        QSignalSpy registered(&taps, &EventTapsPortal::shortcutsRegistered);
        QVERIFY(talk.manager.start());
        QVERIFY(notes.manager.start());
        QVERIFY(registered.wait());

        const auto session = *lastSession(portal);
        // With this binding the session is created empty and the shortcuts follow in a separate
        // call, so they appear under bound.
        QVERIFY(session.shortcuts.empty());
        QCOMPARE(session.bound,
            (std::vector<Shortcut> {{QStringLiteral("Alt_R"), QStringLiteral("Alt_R")},
                {QStringLiteral("CTRL+ALT+d"), QStringLiteral("CTRL+ALT+d")}}));
        // Only the modifier alone toggles; the chord still gets its release from Deactivated.
        QCOMPARE(taps.toggledTriggers(), QStringList {QStringLiteral("Alt_R")});

        portal.activate(QStringLiteral("CTRL+ALT+d"));
        portal.activate(QStringLiteral("CTRL+ALT+d"));
        portal.deactivate(QStringLiteral("CTRL+ALT+d"));
        portal.activate(QStringLiteral("Alt_R"));
        // One activation may give only the press. Waiting for it here, before the second is sent,
        // proves that the release comes from the second activation and not from the first.
        QTRY_VERIFY((queue.runPending(), talk.fired.size() == 1));
        // Needs no wait of its own: the chord's signals were sent before the Alt_R activation that
        // has just been seen.
        QCOMPARE(notes.fired, (QStringList {QStringLiteral("press"), QStringLiteral("release")}));
        portal.activate(QStringLiteral("Alt_R"));
        QTRY_VERIFY((queue.runPending(), talk.fired.size() == 2));
        QCOMPARE(talk.fired, (QStringList {QStringLiteral("press"), QStringLiteral("release")}));
    }

    // The user cancels GNOME's dialog, or removes every shortcut from it.
    void gnomeBindingDeclinedIsARefusal()
    {
        FakeDesktopPortal portal(m_bus.address());
        portal.setBindAnswer(1, false);
        EventTapsPortal taps(m_bus.client(), EventTapsPortal::Binding::bindShortcuts);
        QSignalSpy refused(&taps, &EventTapsPortal::refused);
        ManualMainQueue queue;
        Manager talk(taps, queue, rightAlt);
        // Starting succeeds because the portal's answer comes later. The refusal then arrives as a
        // signal and makes the taps unavailable.
        QVERIFY(talk.manager.start());
        QTRY_COMPARE(refused.size(), 1);
        QVERIFY(!taps.isAvailable());
        QVERIFY(taps.refusal().contains(QStringLiteral("did not add")));
    }

    // GNOME 43 advertises the interface and then answers 2; a desktop may lack it altogether.
    void aRefusalIsVisible_data()
    {
        QTest::addColumn<bool>("interface");
        QTest::newRow("create answers 2") << true;
        QTest::newRow("no interface") << false;
    }
    void aRefusalIsVisible()
    {
        QFETCH(bool, interface);
        FakeDesktopPortal portal(m_bus.address(), interface);
        portal.setCreateAnswer(2);
        EventTapsPortal taps(m_bus.client());
        QSignalSpy refused(&taps, &EventTapsPortal::refused);
        ManualMainQueue queue;
        Manager talk(taps, queue, rightAlt);
        // Kept instead of checked at once, because the result is only certain where the interface
        // exists: there the refusal comes after start() has returned. Without the interface
        // nothing is waited for, so the taps have to know of the refusal by now.
        const bool started = talk.manager.start();
        if (interface) {
            QVERIFY(started);
            QTRY_COMPARE(refused.size(), 1);
        }
        QVERIFY(!taps.isAvailable());
        QVERIFY(!taps.refusal().isEmpty());
        QVERIFY(!talk.manager.isActive());
        // After a refusal a new request gets a null tap, even for a modifier alone, which is named
        // in the fourth field while the chord stays empty.
        QVERIFY(!taps.create(
            {keyEventsMask, std::nullopt, true, KeyChord {VirtualKey::rightOption, 0, 0}}, [](const KeyEvent&) {}));
    }
};

// Runs with a QCoreApplication: the bus signals need an event loop, but no display is needed.
QTEST_GUILESS_MAIN(TestEventTapsPortal)
#include "TestEventTapsPortal.moc"
