/*
 * Feeds key events to a window while the model records a shortcut, and checks what is accepted,
 * refused and stored. Two hotkey managers and an escape monitor listen on faked event taps and are
 * handed to the model, which pauses shortcuts during a recording and passes on a new talk
 * shortcut. Events therefore take two paths: send goes through the window, as during recording,
 * and m_taps acts as the global input. Callbacks from the global path are let through by
 * runPending and noted in m_fired.
 */
#include "Fakes/FakeEventTaps.h"
#include "Input/EscapeMonitor.h"
#include "Input/HotkeyManager.h"
#include "Input/ModifierFlags.h"
#include "UI/AppModelFixture.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

// Makes these types known to the meta-type system, in which QTest::addColumn and QFETCH keep their
// values. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Hotkey)
Q_DECLARE_METATYPE(std::optional<Hotkey::Slot>)

namespace {

// X keycodes and keysyms of the keys the tests press.
struct Key
{
    quint32 xKeycode;
    quint32 keysym;
    Qt::Key qtKey;
};
// A recorded Hotkey does not hold these X keycodes but translated ones. In the tests below V goes
// from 55 to 9, K from 45 to 40, left Shift from 50 to 56 and right Alt from 108 to 61.
constexpr Key leftAlt {64, 0xffe9, Qt::Key_Alt};
// Both Alt keys give the option modifier, so the keycode is what tells right from left.
constexpr Key rightAlt {108, 0xffea, Qt::Key_AltGr};
constexpr Key leftShift {50, 0xffe1, Qt::Key_Shift};
constexpr Key leftCtrl {37, 0xffe3, Qt::Key_Control};
constexpr Key capsLock {66, 0xffe5, Qt::Key_CapsLock};
constexpr Key keyV {55, 0x76, Qt::Key_V};
constexpr Key keyK {45, 0x6b, Qt::Key_K};
constexpr Key escape {9, 0xff1b, Qt::Key_Escape};

// One key event as the window system delivers it; returns whether it reached the window.
struct Press
{
    QEvent::Type type;
    Key key;
    // The state before the event: pressing Alt carries no modifier yet, while releasing it still
    // carries Alt.
    Qt::KeyboardModifiers modifiers;
};

} // namespace

class TestShortcutRecording : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppModelFixture> m_f;
    std::unique_ptr<QWindow> m_window;
    // One object serves all tests, while the managers and the monitor built on it are made anew
    // for each.
    FakeEventTaps m_taps;
    std::unique_ptr<HotkeyManager> m_talk;
    std::unique_ptr<HotkeyManager> m_captureNotes;
    std::unique_ptr<EscapeMonitor> m_escape;
    QStringList m_fired;

    // A key event the window system hands to the window; true when the window got to see it.
    bool send(QEvent::Type type, const Key& key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The native scan code carries the X keycode and the native virtual key carries the
        // keysym, as Qt delivers them on X11.
        QKeyEvent event(type, key.qtKey, modifiers, key.xKeycode, key.keysym, 0);
        event.setAccepted(false);
        // sendEvent delivers before it returns, so the event filter below sets this flag in time
        // for the return value.
        m_windowSaw = false;
        QCoreApplication::sendEvent(m_window.get(), &event);
        return m_windowSaw;
    }
    void press(const Key& key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(QEvent::KeyPress, key, modifiers);
        send(QEvent::KeyRelease, key, modifiers);
    }

    bool m_windowSaw = false;

    // An event swallowed by an earlier filter does not get this far, which is how send can tell
    // the two cases apart. Returning false keeps the test a mere observer.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window.get() && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
            m_windowSaw = true;
        return false;
    }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<AppModelFixture>();
        m_window = std::make_unique<QWindow>();
        m_window->installEventFilter(this);
        m_window->show();
        m_fired.clear();
        // The model comes first because both managers start with the shortcuts it holds.
        AppModel& model = m_f->makeModel();
        m_talk = std::make_unique<HotkeyManager>(
            m_taps, m_f->base.main, model.talkHotkey(), [this] { m_fired << QStringLiteral("talk"); }, [] {});
        m_captureNotes = std::make_unique<HotkeyManager>(
            m_taps, m_f->base.main, model.captureNotesHotkey(), [this] { m_fired << QStringLiteral("notes"); }, [] {});
        m_escape
            = std::make_unique<EscapeMonitor>(m_taps, m_f->base.main, [this] { m_fired << QStringLiteral("esc"); });
        QVERIFY(m_talk->start());
        QVERIFY(m_captureNotes->start());
        // The third manager is null, so a recorded paste-last shortcut is checked on the model
        // alone.
        model.setShortcutManagers(m_talk.get(), m_captureNotes.get(), nullptr, m_escape.get());
    }

    void cleanup()
    {
        // The model was given raw pointers to the managers and the monitor, so the fixture is
        // destroyed while they still exist.
        m_f.reset();
        m_talk.reset();
        m_captureNotes.reset();
        m_escape.reset();
        m_window.reset();
        // The monitor goes away on the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Presses while recording the talk slot, and what they leave behind.
    void recordTalk_data()
    {
        // presses are replayed in order, and the other columns give the state after the last one.
        // A refused row keeps the default talk shortcut and goes on recording.
        QTest::addColumn<std::vector<Press>>("presses");
        QTest::addColumn<bool>("stillRecording");
        QTest::addColumn<Hotkey>("talk");
        QTest::addColumn<bool>("reserved");
        QTest::addColumn<std::optional<Hotkey::Slot>>("conflict");

        using P = std::vector<Press>;
        const Hotkey defaultTalk = Hotkey::defaultFor(Hotkey::Slot::talk);
        const auto none = std::optional<Hotkey::Slot>();
        const Qt::KeyboardModifiers alt = Qt::AltModifier;
        const auto down = QEvent::KeyPress;
        const auto up = QEvent::KeyRelease;

        QTest::newRow("Ctrl+V is reserved")
            << P {{down, leftCtrl, {}}, {down, keyV, Qt::ControlModifier}, {up, keyV, Qt::ControlModifier}} << true
            << defaultTalk << true << none;
        // Taken means accepted here: the key press alone ends the recording, without waiting for a
        // release.
        QTest::newRow("Ctrl+Shift+V is taken")
            << P {{down, keyV, Qt::ControlModifier | Qt::ShiftModifier}} << false
            << Hotkey {9, ModifierFlag::control | ModifierFlag::shift, QStringLiteral("V"), false} << false << none;
        // A modifier on its own is judged when it is released, since until then another key may
        // still follow.
        QTest::newRow("Left Alt alone is capture notes' shortcut") << P {{down, leftAlt, {}},
            {up, leftAlt, alt}} << true << defaultTalk << false << std::optional(Hotkey::Slot::captureNotes);
        // The first attempt sets the conflict and leaves recording on; the accepted second one
        // must clear it again.
        QTest::newRow("refused, then Right Alt alone")
            << P {{down, leftAlt, {}}, {up, leftAlt, alt}, {down, rightAlt, {}}, {up, rightAlt, alt}} << false
            << Hotkey::modifierOnly(61, ModifierFlag::option) << false << none;
        QTest::newRow("a letter alone is swallowed")
            << P {{down, keyK, {}}, {up, keyK, {}}} << true << defaultTalk << false << none;
        QTest::newRow("Alt+K; the later release of Alt is not seen")
            << P {{down, leftAlt, {}}, {down, keyK, alt}, {up, keyK, alt}, {up, leftAlt, alt}} << false
            << Hotkey {40, ModifierFlag::option, QStringLiteral("K"), false} << false << none;
        // Letting go of Shift settles it: the result is Shift alone, key 56, although Alt went
        // down first and is still held.
        QTest::newRow("Alt, then Shift, Shift let go first")
            << P {{down, leftAlt, {}}, {down, leftShift, alt}, {up, leftShift, alt | Qt::ShiftModifier}} << false
            << Hotkey::modifierOnly(56, ModifierFlag::shift) << false << none;
        QTest::newRow("Caps Lock is never recorded")
            << P {{down, capsLock, {}}, {up, capsLock, {}}} << true << defaultTalk << false << none;
        QTest::newRow("Esc ends without a change") << P {{down, escape, {}}} << false << defaultTalk << false << none;
    }

    void recordTalk()
    {
        QFETCH(std::vector<Press>, presses);
        QFETCH(bool, stillRecording);
        QFETCH(Hotkey, talk);
        QFETCH(bool, reserved);
        QFETCH(std::optional<Hotkey::Slot>, conflict);
        AppModel& model = m_f->model ? *m_f->model : m_f->makeModel();

        model.toggleRecordingShortcut(Hotkey::Slot::talk);
        QVERIFY(model.recordingSlot() == Hotkey::Slot::talk);
        for (const Press& p : presses)
            send(p.type, p.key, p.modifiers);

        QCOMPARE(model.recordingSlot().has_value(), stillRecording);
        QCOMPARE(model.talkHotkey(), talk);
        QCOMPARE(model.shortcutReserved(), reserved);
        QVERIFY(model.shortcutConflict() == conflict);
        // Every accepted shortcut is stored, also one equal to the default.
        const bool accepted = !stillRecording && presses.back().key.keysym != escape.keysym;
        // Esc ends a recording as well, so an ended recording alone does not prove that a shortcut
        // was accepted. In the Esc row the settings key must stay absent.
        QCOMPARE(m_f->base.defaults.contains(Hotkey::defaultsKey(Hotkey::Slot::talk)), accepted);
        if (accepted) {
            QCOMPARE(Hotkey::load(Hotkey::Slot::talk, m_f->base.defaults), talk);
            // The running manager has to switch over too, or the old shortcut would stay active.
            QCOMPARE(m_talk->hotkey(), talk);
        }
    }

    // Key presses never reach the page while recording; modifier changes do.
    void keyPressesAreTaken()
    {
        AppModel& model = *m_f->model;
        // Shows that K reaches the window before recording, so its absence below is due to the
        // recording.
        QVERIFY(send(QEvent::KeyPress, keyK));
        model.toggleRecordingShortcut(Hotkey::Slot::captureNotes);
        QVERIFY(!send(QEvent::KeyPress, keyK));
        QVERIFY(send(QEvent::KeyPress, leftShift));
        // Esc is swallowed like other keys and also ends the recording, which is why K gets
        // through again afterwards.
        QVERIFY(!send(QEvent::KeyPress, escape));
        QVERIFY(!model.recordingSlot());
        QVERIFY(send(QEvent::KeyPress, keyK));
    }

    void onlyOneSlotRecords()
    {
        AppModel& model = *m_f->model;
        model.toggleRecordingShortcut(Hotkey::Slot::talk);
        // Ignored, because another slot is recording; toggling the recording slot itself is what
        // cancels.
        model.toggleRecordingShortcut(Hotkey::Slot::pasteLast);
        QVERIFY(model.recordingSlot() == Hotkey::Slot::talk);
        // The page's "Cancel".
        model.toggleRecordingShortcut(Hotkey::Slot::talk);
        QVERIFY(!model.recordingSlot());
    }

    // The global shortcuts do nothing while a recording runs.
    void shortcutsArePausedWhileRecording()
    {
        AppModel& model = *m_f->model;
        model.toggleRecordingShortcut(Hotkey::Slot::pasteLast);
        m_taps.flags(61, ModifierFlag::option | 0x40);
        m_taps.flags(61, 0);
        // Queued callbacks are run before looking, otherwise an empty list would prove nothing.
        m_f->base.main.runPending();
        QVERIFY(m_fired.isEmpty());

        // The second toggle cancels the recording. The same two events now fire the talk shortcut
        // once, which also proves that they were valid input the first time.
        model.toggleRecordingShortcut(Hotkey::Slot::pasteLast);
        m_taps.flags(61, ModifierFlag::option | 0x40);
        m_taps.flags(61, 0);
        m_f->base.main.runPending();
        QCOMPARE(m_fired, QStringList {QStringLiteral("talk")});
    }

    void pasteLastShortcutIsRecorded()
    {
        AppModel& model = *m_f->model;
        QSignalSpy spy(&model, &AppModel::pasteLastHotkeyChanged);
        model.toggleRecordingShortcut(Hotkey::Slot::pasteLast);
        // Both held modifiers are recorded with the key, and the single press is enough to publish
        // once and stop recording.
        send(QEvent::KeyPress, keyK, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(model.pasteLastHotkey(),
            (Hotkey {40, ModifierFlag::control | ModifierFlag::option, QStringLiteral("K"), false}));
        QVERIFY(!model.recordingSlot());
    }
};

// A QWindow needs a GUI application, so the guiless variant would not do.
QTEST_MAIN(TestShortcutRecording)
#include "TestShortcutRecording.moc"
