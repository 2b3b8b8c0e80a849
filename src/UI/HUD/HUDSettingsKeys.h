#pragma once

#include <QString>

// Settings of the recording indicator in the user defaults.
namespace HUDSettingsKeys {

// Text "minimal" or "pet"; anything else is minimal.
inline const QString style = QStringLiteral("mirvane.hud.style");
// Booleans; absent or of another type is on.
inline const QString confettiEnabled = QStringLiteral("mirvane.hud.confetti.enabled");
inline const QString soundEnabled = QStringLiteral("mirvane.hud.sound.enabled");
// Text, an effect's label; anything else is the slot's default effect.
inline const QString startSound = QStringLiteral("mirvane.hud.sound.start");
inline const QString rewardSound = QStringLiteral("mirvane.hud.sound.reward");
// Boolean; absent is on. The program never writes it.
inline const QString restingEnabled = QStringLiteral("mirvane.hud.resting.enabled");
// Numbers: the panel's top-left corner in global logical pixels, once the user has dragged it.
inline const QString originX = QStringLiteral("mirvane.hud.origin.x");
inline const QString originY = QStringLiteral("mirvane.hud.origin.y");

} // namespace HUDSettingsKeys
