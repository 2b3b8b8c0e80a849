#pragma once

#include <QString>

// User-defaults keys of the writing-style store. NOTE: persisted names; never change them.
namespace PersonalizationSettingsKeys {

inline const QString profiles = QStringLiteral("mirvane.personalization.profiles");
inline const QString defaultStyle = QStringLiteral("mirvane.personalization.defaultStyle");
inline const QString seededStarters = QStringLiteral("mirvane.personalization.seededStarters");
inline const QString seededCatalog = QStringLiteral("mirvane.personalization.seededCatalog");
// Whether the writing style may follow the browser tab's website (boolean; absent is off).
inline const QString siteMatching = QStringLiteral("mirvane.personalization.siteMatching");

} // namespace PersonalizationSettingsKeys
