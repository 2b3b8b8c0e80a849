#pragma once

#include <QString>

// User-defaults keys of speech recognition.
namespace TranscriptionSettingsKeys {

// NOTE: persisted name; never rename.
inline const QString secondEarEnabled = QStringLiteral("mirvane.secondEar.enabled.v2");
// True: only the models already here are used; nothing is downloaded.
inline const QString modelsPresentOnly = QStringLiteral("mirvane.models.presentOnly");
// True: models download also over a connection NetworkManager calls metered.
inline const QString modelsOnMetered = QStringLiteral("mirvane.models.downloadOnMetered");

} // namespace TranscriptionSettingsKeys
