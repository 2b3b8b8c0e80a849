#pragma once

#include <QString>

// User-defaults keys of speech recognition.
namespace TranscriptionSettingsKeys {

// NOTE: persisted name; never rename.
inline const QString secondEarEnabled = QStringLiteral("mirvane.secondEar.enabled.v2");
// The model names chosen in Settings (a Whisper model's name; the primary also "parakeet"),
// unless the MIRVANE_* variables name one.
inline const QString primaryModel = QStringLiteral("mirvane.models.primary");
inline const QString secondEarModel = QStringLiteral("mirvane.models.secondEar");
// Seconds from the release to the text for 5 s of speech, measured once a model is here; the
// model's name follows the prefix.
inline const QString modelSpeedPrefix = QStringLiteral("mirvane.models.speed.");
// True: only the models already here are used; nothing is downloaded.
inline const QString modelsPresentOnly = QStringLiteral("mirvane.models.presentOnly");
// True: models download also over a connection NetworkManager calls metered.
inline const QString modelsOnMetered = QStringLiteral("mirvane.models.downloadOnMetered");

} // namespace TranscriptionSettingsKeys
