#pragma once

#include <QString>

// Keys of the writing-style store in the user defaults.
namespace PersonalizationSettings {

inline const QString profiles = QStringLiteral("mirvane.personalization.profiles");
inline const QString defaultStyle = QStringLiteral("mirvane.personalization.defaultStyle");
inline const QString seededStarters = QStringLiteral("mirvane.personalization.seededStarters");
inline const QString seededCatalog = QStringLiteral("mirvane.personalization.seededCatalog");
// Whether the writing style may follow the browser tab's website (boolean; absent is off).
inline const QString siteMatching = QStringLiteral("mirvane.personalization.siteMatching");

} // namespace PersonalizationSettings
