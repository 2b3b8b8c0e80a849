#pragma once

#include <QString>

// User-defaults keys the coordinator reads. NOTE: persisted names; never change them.
namespace CoordinatorSettingsKeys {

// Whether the writing style may follow the browser tab's website (boolean; absent is off).
inline const QString siteMatching = QStringLiteral("mirvane.personalization.siteMatching");

} // namespace CoordinatorSettingsKeys
