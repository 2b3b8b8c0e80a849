/*
 * Checks how hotkeys become set-up guides for a Wayland desktop. It first covers the key names in
 * Sway's spelling, then the whole guide per desktop: lines to paste for Sway, prose for KDE, plain
 * commands for others. forSession takes the hotkeys in the order talk, notes, paste, and one check
 * swaps the first and last to see the advice change.
 */
#include "App/ShortcutSetupGuides.h"

#include "Input/ModifierFlags.h"

#include <QTest>

Q_DECLARE_METATYPE(Hotkey)

namespace {

// Builds the session from given facts, so the result does not depend on the desktop the test runs
// on.
DesktopSession sessionOn(const QString& desktop)
{
    DesktopSession::Facts facts;
    facts.sessionType = QStringLiteral("wayland");
    facts.currentDesktop = desktop;
    // An empty name also means no Wayland connection, which is the case that yields no guide.
    facts.waylandConnected = !desktop.isEmpty();
    return DesktopSession::fromFacts(facts);
}

} // namespace

class TestShortcutSetupGuides : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void swayNamesTheKeys_data()
    {
        QTest::addColumn<Hotkey>("hotkey");
        QTest::addColumn<QString>("keys");
        // Both Alt rows carry the same modifier flag, so only the key code, 61 or 58, tells right
        // from left.
        QTest::newRow("Right Alt alone") << Hotkey::modifierOnly(61, ModifierFlag::option) << "Alt_R";
        QTest::newRow("Left Alt alone") << Hotkey::modifierOnly(58, ModifierFlag::option) << "Alt_L";
        // Alt is written Mod1 inside a chord, unlike Alt_R for the key alone, and the letter goes
        // to lower case.
        QTest::newRow("Ctrl+Alt+V") << Hotkey {9, ModifierFlag::control | ModifierFlag::option, QStringLiteral("V"),
            false} << "Ctrl+Mod1+v";
        // The flags are a bit set without order, so the output fixes one: Shift stands before
        // Mod4. The blank is spelled out as a word.
        QTest::newRow("Super+Shift+Space") << Hotkey {49, ModifierFlag::command | ModifierFlag::shift,
            QStringLiteral(" "), false} << "Shift+Mod4+space";
        // An empty string says that the hotkey cannot be bound.
        QTest::newRow("Fn has no key") << Hotkey::modifierOnly(63, ModifierFlag::function) << "";
    }

    void swayNamesTheKeys()
    {
        QFETCH(Hotkey, hotkey);
        QFETCH(QString, keys);
        QCOMPARE(ShortcutSetupGuides::swayKeys(hotkey), keys);
    }

    void guidePerSession()
    {
        const Hotkey talk = Hotkey::modifierOnly(61, ModifierFlag::option);
        const Hotkey notes = Hotkey::modifierOnly(58, ModifierFlag::option);
        const Hotkey paste {9, ModifierFlag::control | ModifierFlag::option, QStringLiteral("V"), false};
        QVERIFY(!ShortcutSetupGuides::forSession(sessionOn({}), talk, notes, paste, QStringLiteral("mirvane")));

        // The blank in the path is deliberate: without the quotes expected below, a shell would
        // split the program's name in two.
        const std::optional<ShortcutSetupGuide> sway = ShortcutSetupGuides::forSession(
            sessionOn(QStringLiteral("sway")), talk, notes, paste, QStringLiteral("/opt/my apps/mirvane"));
        QVERIFY(sway);
        // Talk and notes follow a held key and need a press and a release line each, while paste
        // acts once on press. --no-repeat keeps a held key from sending press again. The
        // comparison also fixes the order of the lines.
        QCOMPARE(sway->configLines,
            (QStringList {"bindsym --no-repeat Alt_R exec \"/opt/my apps/mirvane\" shortcut talk press",
                "bindsym --release Alt_R exec \"/opt/my apps/mirvane\" shortcut talk release",
                "bindsym --no-repeat Alt_L exec \"/opt/my apps/mirvane\" shortcut capture-notes press",
                "bindsym --release Alt_L exec \"/opt/my apps/mirvane\" shortcut capture-notes release",
                "bindsym --no-repeat Ctrl+Mod1+v exec \"/opt/my apps/mirvane\" shortcut paste-last press"}));

        // KDE: nothing to paste; Plasma 6's tap for a key alone, and the chord that holds, are told.
        const std::optional<ShortcutSetupGuide> kde = ShortcutSetupGuides::forSession(
            sessionOn(QStringLiteral("KDE")), talk, notes, paste, QStringLiteral("mirvane"));
        QVERIFY(kde && kde->configLines.isEmpty());
        QVERIFY2(kde->instructions.contains(QStringLiteral("tap Right Alt to start dictating and tap it again to stop, "
                                                           "or hold Ctrl + Alt + Space to talk")),
            qPrintable(kde->instructions));
        // Talk and paste change places, so talk is now the chord Ctrl+Alt+V and the advice for a
        // key alone must go.
        const std::optional<ShortcutSetupGuide> kdeChord = ShortcutSetupGuides::forSession(
            sessionOn(QStringLiteral("KDE")), paste, notes, talk, QStringLiteral("mirvane"));
        // This looks for the letters anywhere, so a longer word containing "tap" would fail it
        // too.
        QVERIFY(!kdeChord->instructions.contains(QStringLiteral("tap")));

        // A desktop without bindings of its own to write gets the commands to bind.
        const std::optional<ShortcutSetupGuide> other = ShortcutSetupGuides::forSession(
            sessionOn(QStringLiteral("Hyprland")), talk, notes, paste, QStringLiteral("mirvane"));
        QVERIFY(other);
        // One toggle command stands here in place of Sway's press and release pair.
        QVERIFY(other->configLines.contains(QStringLiteral("mirvane shortcut talk toggle")));
    }
};

QTEST_GUILESS_MAIN(TestShortcutSetupGuides)
#include "TestShortcutSetupGuides.moc"
