#pragma once

#include <QString>

// Settings of the application shell in the user defaults.
namespace AppSettingsKeys {

// Boolean: the first-run login-item default has done its work and never runs again.
inline const QString launchAtLoginDidEnableOnce = QStringLiteral("mirvane.launchAtLogin.didEnableOnce");
// Boolean: the login-item state last seen.
inline const QString launchAtLoginLastKnown = QStringLiteral("mirvane.launchAtLogin.lastKnown");
// Boolean, read at launch: whether saved history gives the last transcript.
inline const QString historyEnabled = QStringLiteral("mirvane.history.enabled");

} // namespace AppSettingsKeys
