#pragma once

#include <QString>

// Keys of the formatting settings in the user defaults.
namespace FormattingSettingsKeys {

// Whether the cleanup formatters run (boolean; absent or another type counts as on).
inline const QString formattingEnabled = QStringLiteral("mirvane.formatting.enabled");
// The cloud and cleanup prompt family: exactly "rewrite", else "clean".
inline const QString cloudMode = QStringLiteral("mirvane.formatting.cloud.mode");
// Whether self-correction repair is on (boolean; absent or another type counts as off).
inline const QString mergeEnabled = QStringLiteral("mirvane.merge.enabled");

} // namespace FormattingSettingsKeys
