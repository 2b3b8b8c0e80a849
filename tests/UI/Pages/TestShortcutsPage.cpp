/*
 * Checks how the shortcuts page displays bindings, records new ones and sets activation modes,
 * with the fixture's model as the other half of each comparison. Widgets are found by object name,
 * first the card ("shortcut-" plus its title) and then the part inside it, so those names and
 * titles are a contract with the page. Recording is driven by made-up key events sent to the
 * page's window, which therefore has to exist before press() is called.
 */
#include "UI/Pages/Shortcuts/ShortcutsPage.h"

#include "PagesFixture.h"
#include "UI/Pages/Shortcuts/ShortcutModeOption.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QWindow>

namespace {

// X keycodes and keysyms of the keys the tests press.
struct Key
{
    quint32 xKeycode;
    quint32 keysym;
    Qt::Key qtKey;
};
constexpr Key keyV {55, 0x76, Qt::Key_V};
constexpr Key escape {9, 0xff1b, Qt::Key_Escape};

} // namespace

class TestShortcutsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_f = std::make_unique<PagesFixture>(); }
    void cleanup() { m_f.reset(); }

    void defaultReadouts_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("talk") << "Talk" << QStringList {"Right Alt"} << "Current shortcut: Right Alt";
        QTest::newRow("capture notes") << "Capture notes" << QStringList {"Left Alt"} << "Current shortcut: Left Alt";
        // A combination is spread over separate labels, so three keys give five entries with the
        // separators, while the spoken form says "plus" for each sign.
        QTest::newRow("paste last") << "Paste last transcript" << QStringList {"Ctrl", "+", "Alt", "+", "V"}
                                    << "Current shortcut: Ctrl plus Alt plus V";
    }

    void defaultReadouts()
    {
        QFETCH(QString, card);
        QFETCH(QStringList, keys);
        QFETCH(QString, spoken);
        ShortcutsPage page(m_f->model());
        QWidget* frame = page.findChild<QWidget*>(QStringLiteral("shortcut-") + card);
        QStringList shown;
        for (QLabel* label : frame->findChildren<QLabel*>()) {
            // Other labels in the card are skipped. The list comparison that follows is sensitive
            // to order, so it checks the sequence of keys as well as their text.
            if (label->objectName() == QLatin1String("key") || label->objectName() == QLatin1String("separator"))
                shown << label->text();
        }
        QCOMPARE(shown, keys);
        // The accessible name sits on a widget inside the readout, not on the readout itself;
        // findChild without a name picks up that inner widget.
        QWidget* readout = frame->findChild<QWidget*>(QStringLiteral("readout"))->findChild<QWidget*>();
        QCOMPARE(readout->accessibleName(), spoken);
        // Talk and Capture notes have an activation choice, and Paste last transcript must have
        // none.
        QCOMPARE(frame->findChild<QWidget*>(QStringLiteral("activation")) != nullptr, card != "Paste last transcript");
    }

    // Shown only where the desktop needs its own bindings, and kept to the guide it is given.
    void setupGuideFollowsTheSession()
    {
        ShortcutsPage page(m_f->model());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QWidget* guide = page.findChild<QWidget*>(QStringLiteral("shortcutSetupGuide"));
        QVERIFY(guide->isHidden());
        // The guide is set after the page was built and shown, so this passes only if the page
        // follows changes in the model. Clearing it with nullopt below must hide the guide again.
        m_f->model().setShortcutSetupGuide(ShortcutSetupGuide {QStringLiteral("Add these lines."),
            {QStringLiteral("bindsym --no-repeat Alt_R exec mirvane shortcut talk press"),
                QStringLiteral("bindsym --release Alt_R exec mirvane shortcut talk release")}});
        QVERIFY(!guide->isHidden());
        QCOMPARE(
            guide->findChild<QLabel*>(QStringLiteral("setupInstructions"))->text(), QStringLiteral("Add these lines."));
        QLabel* lines = guide->findChild<QLabel*>(QStringLiteral("setupLines"));
        // Both bindings share one label, joined by a newline, and the selectable flag checked next
        // lets a user copy them together.
        QCOMPARE(lines->text(),
            QStringLiteral("bindsym --no-repeat Alt_R exec mirvane shortcut talk press\n"
                           "bindsym --release Alt_R exec mirvane shortcut talk release"));
        QVERIFY(lines->textInteractionFlags() & Qt::TextSelectableByMouse);
        m_f->model().setShortcutSetupGuide(std::nullopt);
        QVERIFY(guide->isHidden());
    }

    void recordingPrompts()
    {
        ShortcutsPage page(m_f->model());
        page.show();
        // press() sends to the native window handle, which is null until the window has been
        // created.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QWidget* talk = page.findChild<QWidget*>(QStringLiteral("shortcut-Talk"));
        QWidget* paste = page.findChild<QWidget*>(QStringLiteral("shortcut-Paste last transcript"));

        editOf(talk)->click();
        QCOMPARE(editOf(talk)->text(), QStringLiteral("Cancel"));
        // While one slot records, the other card's edit button is locked; it is released again
        // when recording ends.
        QVERIFY(!editOf(paste)->isEnabled());
        QVERIFY(!talk->findChild<QWidget*>(QStringLiteral("recordingPrompt"))->isHidden());
        QCOMPARE(promptOf(talk), QStringLiteral("Press a key combination…"));

        press(page, keyV, Qt::ControlModifier);
        QCOMPARE(promptOf(talk), QStringLiteral("Ctrl+V is reserved — try another"));
        // Ctrl+Alt+V is the default of Paste last transcript, so it is refused as a conflict,
        // whereas plain Ctrl+V was refused as reserved. Neither refusal ends the recording, as the
        // slot check below confirms.
        press(page, keyV, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(promptOf(talk), QStringLiteral("In use by Paste last transcript — try another"));
        QCOMPARE(m_f->model().recordingSlot(), Hotkey::Slot::talk);

        // Escape cancels instead of being taken as a shortcut: the slot becomes empty and the card
        // returns to its idle state.
        press(page, escape);
        QCOMPARE(m_f->model().recordingSlot(), std::nullopt);
        QCOMPARE(editOf(talk)->text(), QStringLiteral("Edit"));
        QVERIFY(editOf(paste)->isEnabled());
        QVERIFY(talk->findChild<QWidget*>(QStringLiteral("recordingPrompt"))->isHidden());
    }

    void modeChoicesPerSlot()
    {
        ShortcutsPage page(m_f->model());
        QWidget* talk = page.findChild<QWidget*>(QStringLiteral("shortcut-Talk"));
        QWidget* notes = page.findChild<QWidget*>(QStringLiteral("shortcut-Capture notes"));
        // Both cards have options named "hold" and "toggle", so the lookup starts from the card
        // and not from the page.
        auto option = [](QWidget* card, const char* name) {
            return card->findChild<ShortcutModeOption*>(QString::fromLatin1(name));
        };
        QVERIFY(option(talk, "hold")->isSelected());
        option(notes, "toggle")->click();
        QVERIFY(m_f->model().captureNotesMode() == TalkMode::toggle);
        QVERIFY(option(notes, "toggle")->isSelected());
        QVERIFY(!option(notes, "hold")->isSelected());
        QCOMPARE(option(notes, "toggle")->accessibleDescription(), QStringLiteral("Selected"));
        // Changing Capture notes must leave Talk alone, both in its card and in the model.
        QVERIFY(option(talk, "hold")->isSelected());
        QVERIFY(m_f->model().talkMode() == TalkMode::hold);
    }

    void screenshots()
    {
        ShortcutsPage page(m_f->model());
        PagesFixture::shoot(page, QSize(900, 700), QStringLiteral("shortcuts"));
        page.findChild<QWidget*>(QStringLiteral("shortcut-Talk"))
            ->findChild<QAbstractButton*>(QStringLiteral("edit"))
            ->click();
        // The refused Ctrl+V keeps the recording open, so the second picture catches the card with
        // its refusal prompt.
        press(page, keyV, Qt::ControlModifier);
        PagesFixture::shoot(page, QSize(900, 700), QStringLiteral("shortcuts-recording"));
        press(page, escape);
    }

private:
    static QAbstractButton* editOf(QWidget* card) { return card->findChild<QAbstractButton*>(QStringLiteral("edit")); }
    static QString promptOf(QWidget* card) { return card->findChild<QLabel*>(QStringLiteral("promptText"))->text(); }

    // Sends a press and a release with the same modifiers. Modifiers travel only as flags, with no
    // events for Ctrl or Alt themselves. sendEvent delivers before it returns, so callers can
    // check the page straight away, and the event can live on the stack.
    static void press(QWidget& page, const Key& key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            // The X keycode goes in as the native scan code and the keysym as the native virtual
            // key: keyV arrives as 55 and 0x76 beside Qt::Key_V.
            QKeyEvent event(type, key.qtKey, modifiers, key.xKeycode, key.keysym, 0);
            QCoreApplication::sendEvent(page.window()->windowHandle(), &event);
        }
    }

    std::unique_ptr<PagesFixture> m_f;
};

QTEST_MAIN(TestShortcutsPage)
#include "TestShortcutsPage.moc"
