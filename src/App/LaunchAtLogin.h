#pragma once

#include <QString>

class UserDefaults;

// The login item: an XDG autostart entry, $XDG_CONFIG_HOME/autostart/mirvane.desktop, that
// starts this executable when the user logs in. Its presence is the truth; the user defaults
// keep only the one-time marker and a last-known copy.
namespace LaunchAtLogin {

// $XDG_CONFIG_HOME/autostart/mirvane.desktop.
QString entryPath();
// The entry starting `executable`, its path quoted as desktop entries require.
QByteArray entryText(const QString& executable);
// On when the entry exists and is not hidden or disabled.
bool isEnabled();
// Writes (true) or removes (false) the entry and returns whether the login item is on
// afterwards. Logs whether the change took. Never throws.
bool setEnabled(bool enabled, const QString& executable);
// Once per installation, turns the login item on when Mirvane runs from an installed location.
void applyFirstRunDefault(UserDefaults& defaults);

} // namespace LaunchAtLogin
