#pragma once

#include <QString>

// User-defaults keys of the engine's stores. NOTE: persisted names; never change them.
namespace EngineSettingsKeys {

// Whether finished dictations are kept in the history (boolean; absent is off).
inline const QString historyEnabled = QStringLiteral("mirvane.history.enabled");

} // namespace EngineSettingsKeys
