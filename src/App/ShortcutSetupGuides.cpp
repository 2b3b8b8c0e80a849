/*
 * Builds the text and the lines to copy that let a compositor deliver the shortcuts. forSession()
 * picks the guide by compositor: sway gets finished config lines, KWin gets instructions alone,
 * and the remaining ones get commands to bind by hand. The sway lines come from swayLines(), which
 * names each key through swayKeys() and leaves out shortcuts that have no name.
 */
#include "App/ShortcutSetupGuides.h"

#include "Input/HotkeySetup.h"
#include "Input/ModifierFlags.h"
#include "Input/ShortcutAction.h"
#include "Platform/Events/KeyTable.h"

namespace ShortcutSetupGuides {

namespace {

QStringList swayLines(const Hotkey& talk, const Hotkey& captureNotes, const Hotkey& pasteLast, const QString& program)
{
    QStringList lines;
    // Adds one shortcut's lines: a press line, and a release line where letting go matters.
    // Without a key name it adds nothing, since a bindsym without a key would be no valid line.
    const auto bind = [&](const Hotkey& hotkey, Hotkey::Slot slot, bool withRelease) {
        const QString keys = swayKeys(hotkey);
        if (keys.isEmpty())
            return;
        // sway runs the command through sh.
        const QString quoted
            = program.contains(QLatin1Char(' ')) ? QLatin1Char('"') + program + QLatin1Char('"') : program;
        // Only a path with a space gets quotes: /opt/My Apps/mirvane would otherwise reach sh as
        // two words, while /usr/bin/mirvane stays bare.
        const auto command = [&](ShortcutAction::Kind kind) { return ShortcutAction {slot, kind}.commandLine(quoted); };
        // Without --no-repeat, key repeat would run the press command again and again while the
        // key is held.
        lines << QStringLiteral("bindsym --no-repeat %1 exec %2").arg(keys, command(ShortcutAction::Kind::press));
        if (withRelease)
            lines << QStringLiteral("bindsym --release %1 exec %2").arg(keys, command(ShortcutAction::Kind::release));
    };
    bind(talk, Hotkey::Slot::talk, true);
    bind(captureNotes, Hotkey::Slot::captureNotes, true);
    // Pasting happens on the press alone, so no release line is needed.
    bind(pasteLast, Hotkey::Slot::pasteLast, false);
    return lines;
}

} // namespace

QString swayKeys(const Hotkey& hotkey)
{
    const std::optional<quint32> sym = KeyTable::keysym(hotkey.keyCode);
    const QString key = sym ? KeyTable::keysymName(*sym) : QString();
    // A modifier used alone is bound by its own key name, such as Alt_R, without a prefix from the
    // flags.
    if (key.isEmpty() || hotkey.isModifierOnly)
        return key;
    QStringList parts;
    // Each flag is tested by itself, so combinations add up in a fixed order: control, shift and
    // command with the V key give Ctrl+Shift+Mod4+v.
    const quint64 flags = hotkey.modifierFlagsRaw;
    if (flags & ModifierFlag::control)
        parts << QStringLiteral("Ctrl");
    if (flags & ModifierFlag::option)
        parts << QStringLiteral("Mod1");
    if (flags & ModifierFlag::shift)
        parts << QStringLiteral("Shift");
    if (flags & ModifierFlag::command)
        parts << QStringLiteral("Mod4");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

std::optional<ShortcutSetupGuide> forSession(const DesktopSession& session, const Hotkey& talk,
    const Hotkey& captureNotes, const Hotkey& pasteLast, const QString& program)
{
    switch (session.compositor) {
    case DesktopSession::Compositor::none:
        return std::nullopt;
    case DesktopSession::Compositor::sway:
        return ShortcutSetupGuide {
            QStringLiteral("sway keeps the keyboard to itself, so Mirvane hears no shortcut in Wayland windows. Add "
                           "these lines to ~/.config/sway/config and reload sway (Mod+Shift+C). When you change a "
                           "shortcut here, change its line there too."),
            swayLines(talk, captureNotes, pasteLast, program)};
    case DesktopSession::Compositor::kwin: {
        // The portal takes the shortcuts as set here; nothing to paste into the settings.
        QString instructions = QStringLiteral(
            "KDE Plasma hands Mirvane its shortcuts through the desktop portal, in every window. To use other keys, "
            "change them here, or rebind them in System Settings › Shortcuts under Mirvane; KDE keeps your binding.");
        // Added only when talk is a lone modifier; with a chord the general text is enough. The %1
        // and %2 belong to this sentence, and arg() fills them before it is appended.
        if (talk.isModifierOnly)
            instructions += QStringLiteral(" Plasma 6 reports a key pressed alone only when it is let go: there, tap "
                                           "%1 to start dictating and tap it again to stop, or hold %2 to talk.")
                                .arg(talk.displayString(), HotkeySetup::talkHoldChord().displayString());
        return ShortcutSetupGuide {instructions, {}};
    }
    default:
        break;
    }
    // Reached by compositors without a case of their own. Talk and note capture use toggle here,
    // so one command per key both starts and stops them, where sway needs a press and release
    // pair.
    return ShortcutSetupGuide {
        QStringLiteral("%1 keeps the keyboard to itself, so Mirvane hears its shortcuts only in X11 windows. Bind a "
                       "key in the desktop's keyboard settings to run one of these commands:")
            .arg(session.compositorName()),
        {ShortcutAction {Hotkey::Slot::talk, ShortcutAction::Kind::toggle}.commandLine(program),
            ShortcutAction {Hotkey::Slot::captureNotes, ShortcutAction::Kind::toggle}.commandLine(program),
            ShortcutAction {Hotkey::Slot::pasteLast, ShortcutAction::Kind::press}.commandLine(program)}};
}

} // namespace ShortcutSetupGuides
