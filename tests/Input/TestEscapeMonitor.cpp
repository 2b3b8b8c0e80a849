/*
 * Feeds Esc key events (key code 53) to an EscapeMonitor and checks when they cancel, when its tap
 * is enabled and which chord the tap swallows. A fake tap source stands in for the system and a
 * hand-run queue for the main thread, so the tests need neither a real keyboard nor waiting.
 * Events go into the tap's callback, and whatever the monitor posts runs when the queue is
 * drained, after which the cancel count can be compared at once.
 */
#include "Input/EscapeMonitor.h"
#include "Input/ModifierFlags.h"
#include "Platform/Foundation/Log.h"

#include "Fakes/FakeEventTaps.h"
#include "Fakes/ManualMainQueue.h"

#include <QtTest>

class TestEscapeMonitor : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        FakeEventTaps taps;
        ManualMainQueue queue;
        int cancels = 0;
        // Declared last because members are built in order and destroyed in reverse: the taps, the
        // queue and the counter exist before the monitor and outlive it.
        EscapeMonitor monitor {taps, queue, [this] { ++cancels; }};

        std::shared_ptr<FakeEventTaps::TapState> tap() const { return taps.liveTap(); }
        // Calls the callback directly, whether or not the tap is enabled, so a test can also
        // deliver an event to a disabled tap. Needs a successful start() first, since tap() is
        // dereferenced.
        void key(KeyEventType type, quint64 flags = 0)
        {
            tap()->callback({type, 53, flags});
            queue.runPending();
        }
    };

private Q_SLOTS:
    void escIsTakenOnlyWhileArmed()
    {
        LogCapture log;
        Fixture f;
        QVERIFY(f.monitor.start());
        QVERIFY(log.contains(QStringLiteral("Esc-to-cancel installed.")));
        // The chord is requested at start, before arming; arming only switches the tap on and off.
        QCOMPARE(f.tap()->request.swallowed, std::optional<KeyChord>(KeyChord {53, 0}));
        QVERIFY(!f.tap()->enabled);
        QVERIFY(f.monitor.isInstalled());

        f.monitor.setArmed(true);
        QVERIFY(f.tap()->enabled);
        f.key(KeyEventType::keyDown);
        f.key(KeyEventType::keyDown); // auto-repeat
        f.key(KeyEventType::keyUp);
        QCOMPARE(f.cancels, 1);

        f.monitor.setArmed(false);
        // The release has already come, so disarming disables the tap at once, unlike in
        // disarmedWhileHeldKeepsEscUntilItsRelease().
        QVERIFY(!f.tap()->enabled);
    }

    void escWithModifiersNeverCancels_data()
    {
        QTest::addColumn<quint64>("flags");
        QTest::newRow("shift") << ModifierFlag::shift;
        QTest::newRow("control") << ModifierFlag::control;
        QTest::newRow("alt") << ModifierFlag::option;
        QTest::newRow("super") << ModifierFlag::command;
        QTest::newRow("fn") << ModifierFlag::function;
    }

    void escWithModifiersNeverCancels()
    {
        QFETCH(quint64, flags);
        Fixture f;
        QVERIFY(f.monitor.start());
        f.monitor.setArmed(true);
        f.key(KeyEventType::keyDown, flags);
        f.key(KeyEventType::keyUp, flags);
        QCOMPARE(f.cancels, 0);
    }

    void talkShortcutsOwnModifierDoesNotCount_data()
    {
        QTest::addColumn<quint64>("flags");
        QTest::addColumn<int>("cancels");
        // The generic Alt bit plus the side bit of the right key. Left Alt sets the same generic
        // bit with 0x20 instead, so the side bits alone tell the last row from the first.
        const quint64 rightAlt = ModifierFlag::option | 0x40;
        QTest::newRow("right alt alone cancels") << rightAlt << 1;
        QTest::newRow("right alt with left alt") << (rightAlt | 0x20) << 0;
        QTest::newRow("right alt with ctrl") << (rightAlt | ModifierFlag::control | 0x01) << 0;
        QTest::newRow("left alt alone") << (ModifierFlag::option | 0x20) << 0;
    }

    // Holding the talk key (Right Alt) is what a hold-mode dictation is; its Esc still cancels,
    // and Esc is taken with that modifier too, so no Alt+Esc reaches the window manager.
    void talkShortcutsOwnModifierDoesNotCount()
    {
        QFETCH(quint64, flags);
        QFETCH(int, cancels);
        Fixture f;
        f.monitor.setTalkShortcut(Hotkey::modifierOnly(61, ModifierFlag::option));
        QVERIFY(f.monitor.start());
        // The third member is the extra modifier with which Esc is taken as well; it comes from
        // the talk shortcut set before start().
        QCOMPARE(f.tap()->request.swallowed, std::optional<KeyChord>(KeyChord {53, 0, ModifierFlag::option}));
        f.monitor.setArmed(true);
        f.key(KeyEventType::keyDown, flags);
        f.key(KeyEventType::keyUp, flags);
        QCOMPARE(f.cancels, cancels);

        // A combination as talk shortcut takes nothing more.
        f.monitor.setTalkShortcut({9, ModifierFlag::control | ModifierFlag::option, QStringLiteral("V"), false});
        QCOMPARE(f.tap()->request.swallowed, std::optional<KeyChord>(KeyChord {53, 0}));
    }

    void disarmedWhileHeldKeepsEscUntilItsRelease()
    {
        Fixture f;
        QVERIFY(f.monitor.start());
        f.monitor.setArmed(true);
        f.key(KeyEventType::keyDown);
        f.monitor.setArmed(false);
        // The key-down was taken, so the tap has to stay on until the matching key-up, or that
        // release would reach another window on its own.
        QVERIFY(f.tap()->enabled);
        // The grab is lost meanwhile: taken again, since the release is still owed.
        f.taps.loseGrabs();
        QVERIFY(f.tap()->enabled);
        f.key(KeyEventType::keyUp);
        QVERIFY(!f.tap()->enabled);
        QCOMPARE(f.cancels, 1);

        // Disarmed and nothing owed: a lost grab stays released.
        f.taps.loseGrabs();
        QVERIFY(!f.tap()->enabled);
    }

    void pausedLeavesEscAlone()
    {
        Fixture f;
        QVERIFY(f.monitor.start());
        f.monitor.setArmed(true);
        f.monitor.setPaused(true);
        // Pausing overrides arming. The key below goes straight to the callback, so the monitor
        // itself has to ignore it too.
        QVERIFY(!f.tap()->enabled);
        f.key(KeyEventType::keyDown);
        QCOMPARE(f.cancels, 0);
        f.monitor.setPaused(false);
        QVERIFY(f.tap()->enabled);
    }

    void startKeepsAWorkingTap()
    {
        LogCapture log;
        Fixture f;
        f.taps.refuseCreation = true;
        QVERIFY(!f.monitor.start());
        QVERIFY(log.contains(QStringLiteral(
            "could not create the Esc tap — Accessibility not yet effective. (The HUD's ✕ still cancels.)")));
        f.taps.refuseCreation = false;
        // Armed while there is no tap: the state is remembered, and the start() below enables the
        // new tap by itself.
        f.monitor.setArmed(true);
        QVERIFY(f.monitor.start());
        QVERIFY(f.tap()->enabled);
        QVERIFY(f.monitor.start());
        // Three calls of start() make two creations, the refused one and the one that worked; the
        // last call finds a working tap and keeps it.
        QCOMPARE(f.taps.createCalls, 2);
        f.taps.loseConnection();
        QVERIFY(!f.monitor.isInstalled());
    }
};

QTEST_GUILESS_MAIN(TestEscapeMonitor)
#include "TestEscapeMonitor.moc"
