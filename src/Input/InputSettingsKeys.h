#pragma once

#include <QString>

// User-defaults keys of the shortcuts. NOTE: persisted names; never change them.
namespace InputSettingsKeys {

inline const QString talkHotkey = QStringLiteral("mirvane.hotkey.v2");
inline const QString captureNotesHotkey = QStringLiteral("mirvane.hotkey.bubble.v1");
inline const QString pasteLastHotkey = QStringLiteral("mirvane.hotkey.pasteLast.v1");
// When the last relaunch to recover the shortcuts was tried (a date).
inline const QString shortcutRelaunchAttemptedAt = QStringLiteral("mirvane.shortcutRelaunchAttemptedAt");

} // namespace InputSettingsKeys
