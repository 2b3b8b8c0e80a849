#pragma once

#include <QString>

// Settings of the application shell in the user defaults.
namespace AppSettingsKeys {

// Boolean: the first-run login-item default has done its work and never runs again.
inline const QString launchAtLoginDidEnableOnce = QStringLiteral("mirvane.launchAtLogin.didEnableOnce");
// Boolean: the login-item state last seen.
inline const QString launchAtLoginLastKnown = QStringLiteral("mirvane.launchAtLogin.lastKnown");

} // namespace AppSettingsKeys
