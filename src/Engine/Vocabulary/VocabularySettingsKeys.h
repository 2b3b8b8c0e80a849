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

// Where an unreadable stored list is kept, so that the next save cannot lose it.
inline QString corruptCopy(const QString& key)
{
    return key + QStringLiteral(".corrupt");
}

} // namespace VocabularySettingsKeys
