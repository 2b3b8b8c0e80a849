#pragma once

#include <QString>

#include <optional>

// The processing mode. NOTE: the raw values are the mode's only textual form; the application
// always runs on device and never stores the mode.
enum class DictationMode {
    onDevice,
    fast,
};

QString toString(DictationMode mode);
// Exactly "on-device" or "fast"; any other text (other letter case included) is no mode.
std::optional<DictationMode> dictationModeFromString(const QString& text);
// "on_device" or "fast", the form the hosted backend's payloads carry.
QString backendValue(DictationMode mode);
