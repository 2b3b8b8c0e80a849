#pragma once

#include "Engine/Vocabulary/TextShortcut.h"

#include <QList>
#include <QString>

class Regex;

// Puts each shortcut's replacement where its phrase was said. Pure; safe on any thread.
namespace TextShortcutExpander {

// Longer phrases first (equal lengths in list order), each applied to the result of the one
// before. A phrase matches whole words in any letter case, with any white space between its
// words; replacements are inserted literally, in their stored case.
QString apply(const QString& text, const QList<TextShortcut>& shortcuts);

// The case-insensitive pattern for a phrase; absent when the phrase has no words.
std::optional<Regex> boundaryRegex(const QString& phrase);

} // namespace TextShortcutExpander
