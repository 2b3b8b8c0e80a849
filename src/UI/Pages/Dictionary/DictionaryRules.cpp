/*
 * Decides which words and snippets can be stored, and cleans up or searches the typed text. The
 * functions keep no state: callers pass the current list each time, and nothing here changes it.
 * canStoreWord and canAddSnippet give the final yes or no, built on the duplicate checks, while
 * validationWarning only picks a note to show.
 */
#include "UI/Pages/Dictionary/DictionaryRules.h"

#include "Platform/Foundation/Text.h"

#include <QChar>

namespace DictionaryRules {

namespace {

// Two phrases are the same snippet when their keys match: "By\tThe Way" and "by the way" both give
// "by the way".
QString phraseKey(const QString& phrase)
{
    return Text::lowercased(Text::splitOnWhitespace(phrase).join(QLatin1Char(' ')));
}

} // namespace

bool containsLetter(const QString& text)
{
    // Reading whole code points keeps a letter stored as a surrogate pair in one piece. "42"
    // fails, "B2" passes.
    for (const char32_t codePoint : text.toUcs4()) {
        if (Text::isLetter(codePoint) || QChar::isMark(codePoint))
            return true;
    }
    return false;
}

QStringList parseAliases(const QString& text)
{
    QStringList aliases;
    // Adjacent commas are dropped by the split, a blank piece by the check after trimming: "kube,
    // ,,cube" gives "kube" and "cube".
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString alias = Text::trimmedSpacesAndTabs(piece);
        if (!alias.isEmpty())
            aliases << alias;
    }
    return aliases;
}

std::optional<QString> validationWarning(const QString& spelling, const QList<CustomWord>& words)
{
    const QString trimmed = Text::trimmedWhitespaceAndNewlines(spelling);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (!containsLetter(trimmed))
        return QStringLiteral("Use at least one letter");
    if (isDuplicateWord(trimmed, words))
        return QStringLiteral("Already in your dictionary");
    // Comes last and doesn't block storing: a new two-character "Al" gets this note, yet
    // canStoreWord accepts it.
    if (Text::graphemeCount(trimmed) < boostMinimumLength)
        return QStringLiteral("Under 3 characters won't be boosted");
    return std::nullopt;
}

bool isDuplicateWord(const QString& spelling, const QList<CustomWord>& words, const QUuid& editing)
{
    const QString trimmed = Text::trimmedWhitespaceAndNewlines(spelling);
    for (const CustomWord& word : words) {
        // Skipping the edited word's id lets it keep its own spelling.
        if (word.id != editing
            && Text::equalCaseInsensitive(Text::trimmedWhitespaceAndNewlines(word.canonical), trimmed))
            return true;
    }
    return false;
}

bool canStoreWord(const QString& spelling, const QList<CustomWord>& words, const QUuid& editing)
{
    const QString trimmed = Text::trimmedWhitespaceAndNewlines(spelling);
    return containsLetter(trimmed) && !isDuplicateWord(trimmed, words, editing);
}

bool isTooShortToBoost(const QString& spelling)
{
    return Text::graphemeCount(Text::trimmedSpacesAndTabs(spelling)) < boostMinimumLength;
}

QString monogram(const QString& spelling)
{
    const QString first = Text::graphemePrefix(Text::trimmedWhitespaceAndNewlines(spelling), 1);
    const QString upper = Text::uppercased(first);
    return upper.isEmpty() ? QStringLiteral("\u00B7") : upper;
}

QList<CustomWord> filterWords(const QList<CustomWord>& words, const QString& query)
{
    const QString needle = Text::trimmedWhitespaceAndNewlines(query);
    if (needle.isEmpty())
        return words;
    QList<CustomWord> matches;
    for (const CustomWord& word : words) {
        bool hit = Text::containsCaseInsensitive(word.canonical, needle);
        // Aliases are searched only when the spelling misses, and the loop stops at the first hit,
        // so a word is added once.
        for (qsizetype i = 0; !hit && i < word.aliases.size(); ++i)
            hit = Text::containsCaseInsensitive(word.aliases.at(i), needle);
        if (hit)
            matches << word;
    }
    return matches;
}

bool isDuplicateSnippet(const QString& spoken, const QList<TextShortcut>& shortcuts)
{
    const QString key = phraseKey(spoken);
    for (const TextShortcut& shortcut : shortcuts) {
        if (phraseKey(shortcut.spoken) == key)
            return true;
    }
    return false;
}

bool canAddSnippet(const QString& spoken, const QString& replacement, const QList<TextShortcut>& shortcuts)
{
    return !Text::trimmedSpacesAndTabs(spoken).isEmpty() && !Text::trimmedSpacesAndTabs(replacement).isEmpty()
        && !isDuplicateSnippet(spoken, shortcuts);
}

} // namespace DictionaryRules
