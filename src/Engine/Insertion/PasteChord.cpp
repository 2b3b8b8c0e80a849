#include "Engine/Insertion/PasteChord.h"

#include <QSet>

namespace {

// Desktop-entry ids of terminal emulators that paste with Ctrl+Shift+V.
const QSet<QString>& clipboardTerminalIds()
{
    static const QSet<QString> ids {
        QStringLiteral("org.gnome.Terminal"),
        QStringLiteral("org.gnome.Console"),
        QStringLiteral("org.gnome.Ptyxis"),
        QStringLiteral("org.kde.konsole"),
        QStringLiteral("org.kde.yakuake"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("org.xfce.terminal"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"),
        QStringLiteral("qterminal"),
        QStringLiteral("terminator"),
        QStringLiteral("com.gexperts.Tilix"),
        QStringLiteral("guake"),
        QStringLiteral("tilda"),
        QStringLiteral("kitty"),
        QStringLiteral("Alacritty"),
        QStringLiteral("com.mitchellh.ghostty"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("foot"),
        QStringLiteral("footclient"),
        QStringLiteral("org.codeberg.dnkl.foot"),
        QStringLiteral("io.elementary.terminal"),
        QStringLiteral("com.raggesilver.BlackBox"),
        QStringLiteral("terminology"),
        QStringLiteral("sakura"),
        QStringLiteral("deepin-terminal"),
        QStringLiteral("cool-retro-term"),
        QStringLiteral("roxterm"),
        QStringLiteral("Eterm"),
    };
    return ids;
}

// WM_CLASS names of the same terminals, lower case.
const QSet<QString>& clipboardTerminalClasses()
{
    static const QSet<QString> classes {
        QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("kgx"),
        QStringLiteral("ptyxis"),
        QStringLiteral("konsole"),
        QStringLiteral("yakuake"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"),
        QStringLiteral("qterminal"),
        QStringLiteral("terminator"),
        QStringLiteral("tilix"),
        QStringLiteral("guake"),
        QStringLiteral("tilda"),
        QStringLiteral("kitty"),
        QStringLiteral("alacritty"),
        QStringLiteral("com.mitchellh.ghostty"),
        QStringLiteral("ghostty"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("wezterm"),
        QStringLiteral("foot"),
        QStringLiteral("footclient"),
        QStringLiteral("io.elementary.terminal"),
        QStringLiteral("blackbox"),
        QStringLiteral("terminology"),
        QStringLiteral("sakura"),
        QStringLiteral("deepin-terminal"),
        QStringLiteral("cool-retro-term"),
        QStringLiteral("roxterm"),
        QStringLiteral("eterm"),
    };
    return classes;
}

// Terminals whose only paste key is Shift+Insert of the PRIMARY selection.
const QSet<QString>& primaryTerminalIds()
{
    static const QSet<QString> ids {
        QStringLiteral("debian-xterm"),
        QStringLiteral("debian-uxterm"),
        QStringLiteral("xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("rxvt-unicode"),
        QStringLiteral("urxvt"),
        QStringLiteral("urxvtc"),
        QStringLiteral("st"),
    };
    return ids;
}

const QSet<QString>& primaryTerminalClasses()
{
    static const QSet<QString> classes {
        QStringLiteral("xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),
        QStringLiteral("rxvt-unicode"),
        QStringLiteral("st"),
        QStringLiteral("st-256color"),
    };
    return classes;
}

} // namespace

PasteChord pasteChordFor(const QString& desktopId, const QString& windowClass)
{
    const QString windowClassKey = windowClass.toLower();
    if (primaryTerminalIds().contains(desktopId) || primaryTerminalClasses().contains(windowClassKey))
        return PasteChord::shiftInsert;
    if (clipboardTerminalIds().contains(desktopId) || clipboardTerminalClasses().contains(windowClassKey))
        return PasteChord::ctrlShiftV;
    return PasteChord::ctrlV;
}

QString chordName(PasteChord chord)
{
    switch (chord) {
    case PasteChord::ctrlV:
        return QStringLiteral("Ctrl+V");
    case PasteChord::ctrlShiftV:
        return QStringLiteral("Ctrl+Shift+V");
    case PasteChord::shiftInsert:
        break;
    }
    return QStringLiteral("Shift+Insert");
}
