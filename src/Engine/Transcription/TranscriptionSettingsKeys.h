#pragma once

#include <QString>

// User-defaults keys of speech recognition.
namespace TranscriptionSettingsKeys {

// NOTE: persisted name; never rename.
inline const QString secondEarEnabled = QStringLiteral("mirvane.secondEar.enabled.v2");

} // namespace TranscriptionSettingsKeys
