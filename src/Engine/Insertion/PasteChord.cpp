#include "Engine/Insertion/PasteChord.h"

#include <QSet>

namespace {

// Desktop-entry ids of terminal emulators that paste with Ctrl+Shift+V.
const QSet<QString>& terminalEmulators()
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
        QStringLiteral("org.codeberg.dnkl.foot"),
        QStringLiteral("io.elementary.terminal"),
        QStringLiteral("com.raggesilver.BlackBox"),
        QStringLiteral("terminology"),
        QStringLiteral("sakura"),
        QStringLiteral("deepin-terminal"),
        QStringLiteral("cool-retro-term"),
    };
    return ids;
}

} // namespace

PasteChord pasteChordFor(const QString& desktopId)
{
    return terminalEmulators().contains(desktopId) ? PasteChord::ctrlShiftV : PasteChord::ctrlV;
}
