#pragma once

#include "Engine/Vocabulary/TextShortcut.h"
#include "Engine/Vocabulary/WholeWordPattern.h"

#include <QList>
#include <QString>

// Puts each shortcut's replacement where its phrase was said. Pure; safe on any thread.
namespace TextShortcutExpander {

// Longer phrases first (equal lengths in list order), each applied to the result of the one
// before. A phrase matches whole words in any letter case, with any white space between its
// words; replacements are inserted literally, in their stored case.
QString apply(const QString& text, const QList<TextShortcut>& shortcuts);

// The case-insensitive whole-word pattern for a phrase, any white space between its words;
// absent when the phrase has no words.
std::optional<WholeWordPattern> boundaryRegex(const QString& phrase);

} // namespace TextShortcutExpander
