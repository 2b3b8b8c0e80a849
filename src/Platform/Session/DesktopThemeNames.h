#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>

// The light or dark preference that a desktop's theme names say, for sessions whose portal
// states none: KDE's colour scheme and look-and-feel package in kdeglobals, GTK's theme name
// and dark-theme preference in GTK_THEME and settings.ini. The desktop in XDG_CURRENT_DESKTOP
// is asked first. None when no file names a theme.
namespace DesktopThemeNames {

std::optional<bool> prefersDark(const QString& configHome, const QProcessEnvironment& environment);

} // namespace DesktopThemeNames
