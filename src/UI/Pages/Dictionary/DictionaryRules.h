#pragma once

#include "Engine/Vocabulary/CustomWord.h"
#include "Engine/Vocabulary/TextShortcut.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// What the dictionary page accepts and how it reads what is typed. Pure.
namespace DictionaryRules {

// Words shorter than this are kept but the recognizer cannot boost them.
inline constexpr int boostMinimumLength = 3;

// Letters and marks of any script.
bool containsLetter(const QString& text);
// The pieces of a comma-separated aliases text, trimmed of spaces and tabs, empty ones dropped,
// in typed order.
QStringList parseAliases(const QString& text);
// The note under the add-word fields for a typed spelling; absent when there is nothing to say.
std::optional<QString> validationWarning(const QString& spelling, const QList<CustomWord>& words);
// Whether a typed spelling may be stored: it holds a letter and no other word (other than
// `editing`) already has it, ignoring letter case.
bool canStoreWord(const QString& spelling, const QList<CustomWord>& words, const QUuid& editing = {});
bool isDuplicateWord(const QString& spelling, const QList<CustomWord>& words, const QUuid& editing = {});
// Two characters or fewer, spaces and tabs around them not counted.
bool isTooShortToBoost(const QString& spelling);
// The first character of the spelling in upper case, or a middle dot for a blank spelling.
QString monogram(const QString& spelling);
// The words whose spelling or one of whose aliases contains the trimmed query in any letter
// case, in list order; all of them for a blank query.
QList<CustomWord> filterWords(const QList<CustomWord>& words, const QString& query);

// Both texts hold something besides spaces and tabs, and the phrase has no snippet yet.
bool canAddSnippet(const QString& spoken, const QString& replacement, const QList<TextShortcut>& shortcuts);
// A snippet with this phrase exists: the expander matches phrases in any letter case with any
// white space between the words, so such a second snippet could never expand.
bool isDuplicateSnippet(const QString& spoken, const QList<TextShortcut>& shortcuts);

} // namespace DictionaryRules
