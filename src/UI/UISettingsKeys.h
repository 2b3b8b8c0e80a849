#pragma once

#include <QString>

// Settings of the application model in the user defaults. Keys owned by other subsystems
// (history saving, site matching, the accessibility prompt, the shortcuts) are read through
// their owners' constants.
namespace UISettingsKeys {

// Text "hold" or "toggle"; anything else is hold.
inline const QString talkMode = QStringLiteral("mirvane.talkMode.v1");
inline const QString captureNotesMode = QStringLiteral("mirvane.talkMode.captureNotes.v1");
// Boolean; absent or of another type is on. The formatting switch reads it too.
inline const QString formattingEnabled = QStringLiteral("mirvane.formatting.enabled");
// Text; exactly "rewrite" is rewrite mode, anything else the clean mode.
inline const QString formattingCloudMode = QStringLiteral("mirvane.formatting.cloud.mode");
// Boolean; absent or of another type is off. The merge refiner reads it too.
inline const QString mergeEnabled = QStringLiteral("mirvane.merge.enabled");
// Text "system", "light" or "dark"; anything else is light.
inline const QString appearance = QStringLiteral("mirvane.ui.appearance");
// Boolean, written by the start-at-login actions.
inline const QString launchAtLoginLastKnown = QStringLiteral("mirvane.launchAtLogin.lastKnown");
// Boolean, written by the home page.
inline const QString tutorialDismissed = QStringLiteral("mirvane.tutorial.dismissed.v1");

} // namespace UISettingsKeys
