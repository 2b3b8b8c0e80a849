#pragma once

#include <QString>

// User-defaults keys of the custom words and text shortcuts.
namespace VocabularySettingsKeys {

// NOTE: persisted names; never rename.
inline const QString customWords = QStringLiteral("mirvane.customWords");
inline const QString customWordsSeedVersion = QStringLiteral("mirvane.customWords.seedVersion");
// A switch of earlier versions, removed at every start.
inline const QString customWordsEnabled = QStringLiteral("mirvane.customWords.enabled");
inline const QString textShortcuts = QStringLiteral("mirvane.textShortcuts");

// Where what could not be read of a stored list is kept, so that no save can lose it: the
// first copy under ".corrupt", later ones under ".corrupt-2", ".corrupt-3", …
inline QString corruptCopy(const QString& key, int copy = 1)
{
    return key + QStringLiteral(".corrupt") + (copy > 1 ? QLatin1Char('-') + QString::number(copy) : QString());
}

} // namespace VocabularySettingsKeys
