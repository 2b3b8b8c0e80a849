#pragma once

#include <QString>

// User-defaults keys of the microphone choice. NOTE: persisted names; never change them.
namespace AudioSettingsKeys {

inline const QString inputDeviceUID = QStringLiteral("audio.inputDeviceUID");
inline const QString inputDeviceName = QStringLiteral("audio.inputDeviceName");

} // namespace AudioSettingsKeys
