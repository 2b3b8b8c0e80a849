#pragma once

#include <QString>

// User-defaults keys of the permission state. NOTE: persisted names; never change them.
namespace PermissionsSettingsKeys {

inline const QString didPromptAccessibility = QStringLiteral("mirvane.didPromptAccessibility");

} // namespace PermissionsSettingsKeys
