/*
 * Fits a dictation to the text before the caret. That text is first cut out of the field's value;
 * fitting then walks back through it to learn the state of the sentence, changes at most the
 * dictation's first letter, and last decides on a joining space. Characters are judged as code
 * points, but cuts are made at UTF-16 offsets, so the two counts are kept apart.
 */
#include "Engine/Insertion/CaretSeam.h"

#include <QList>

namespace {

using CodePoints = QList<uint>;

char32_t firstCodePoint(const QString& text)
{
    // Two UTF-16 units hold any one code point; if they hold two characters, the first is taken.
    // Zero stands for empty text.
    const CodePoints codePoints = text.left(2).toUcs4();
    return codePoints.isEmpty() ? 0 : char32_t(codePoints.first());
}

char32_t lastCodePoint(const QString& text)
{
    const CodePoints codePoints = text.right(2).toUcs4();
    return codePoints.isEmpty() ? 0 : char32_t(codePoints.last());
}

bool isStraightQuote(char32_t c)
{
    return c == U'"' || c == U'\'' || c == U'`';
}

bool opens(char32_t c)
{
    // A straight quote may open or close; taken as opening, it adds nothing where unsure.
    if (isStraightQuote(c))
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Punctuation_Open || category == QChar::Punctuation_InitialQuote;
}

bool isQuoteOrBracket(char32_t c)
{
    if (opens(c))
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Punctuation_Close || category == QChar::Punctuation_FinalQuote;
}

bool isLineBreak(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool endsSentence(char32_t c)
{
    return c == U'.' || c == U'!' || c == U'?' || c == U'…';
}

bool continuesSentence(char32_t c)
{
    // Anything not listed here, such as a colon, leaves the sentence unknown and the dictation's
    // case untouched.
    return QChar::isLetterOrNumber(c) || c == U',' || c == U';' || c == U'–' || c == U'—';
}

enum class Sentence {
    starts,
    continues,
    unknown,
};

// Where the text before the caret leaves the sentence: quotes, brackets and spaces between
// tell nothing, a line break or the start of the field starts a new one.
Sentence sentenceAfter(const QString& before)
{
    const CodePoints codePoints = before.toUcs4();
    for (qsizetype i = codePoints.size() - 1; i >= 0; --i) {
        const char32_t c = codePoints.at(i);
        // Must come before the whitespace test, which would skip line breaks as well. For "He
        // left.” " the walk skips the space and the closing quote, then stops at the full stop:
        // starts.
        if (isLineBreak(c) || endsSentence(c))
            return Sentence::starts;
        if (QChar::isSpace(c) || isQuoteOrBracket(c))
            continue;
        return continuesSentence(c) ? Sentence::continues : Sentence::unknown;
    }
    return Sentence::starts;
}

bool isWordLetter(char32_t c)
{
    return QChar::isLetter(c) || QChar::isMark(c);
}

// Whether the word that starts at `start` has a capital of its own beyond its first letter,
// or is the pronoun "I".
bool keepsItsCapital(const CodePoints& text, qsizetype start)
{
    qsizetype end = start + 1;
    while (end < text.size()) {
        const char32_t c = text.at(end);
        // A joining mark counts only when a letter follows. "U.S." is thus scanned up to its S,
        // whose capital protects the word, while the final full stop stays outside.
        const bool joins = c == U'\'' || c == U'’' || c == U'.' || c == U'-';
        if (!isWordLetter(c) && !(joins && end + 1 < text.size() && isWordLetter(text.at(end + 1))))
            break;
        ++end;
    }
    if (text.at(start) == U'I') {
        const char32_t next = end > start + 1 ? text.at(start + 1) : 0;
        if (next == 0 || next == U'\'' || next == U'’')
            return true;
    }
    for (qsizetype i = start + 1; i < end; ++i) {
        if (QChar::isUpper(text.at(i)) || QChar::isTitleCase(text.at(i)))
            return true;
    }
    return false;
}

QString withFirstLetterFor(const QString& text, Sentence sentence)
{
    if (sentence == Sentence::unknown)
        return text;
    const CodePoints codePoints = text.toUcs4();
    qsizetype first = 0;
    // Where that code point starts in UTF-16 units.
    qsizetype offset = 0;
    while (first < codePoints.size() && (QChar::isSpace(codePoints.at(first)) || opens(codePoints.at(first)))) {
        // A dictation that opens a line of its own starts its own sentence.
        if (isLineBreak(codePoints.at(first)))
            return text;
        // Advances by the code point's UTF-16 width, because the cut below is made in the QString,
        // not in the code point list.
        offset += QChar::requiresSurrogates(codePoints.at(first)) ? 2 : 1;
        ++first;
    }
    if (first == codePoints.size() || !QChar::isLetter(codePoints.at(first)))
        return text;
    const char32_t letter = codePoints.at(first);
    const QString original = QString::fromUcs4(&letter, 1);
    QString changed;
    if (sentence == Sentence::starts && QChar::isLower(letter))
        changed = original.toUpper();
    else if (sentence == Sentence::continues && QChar::isUpper(letter) && !keepsItsCapital(codePoints, first))
        changed = original.toLower();
    if (changed.isEmpty())
        return text;
    // Skips the width of the original letter, not of the changed one, since upper-casing can
    // lengthen it: "ß" becomes "SS".
    return text.left(offset) + changed + text.mid(offset + original.size());
}

bool needsSpace(const QString& before, const QString& text)
{
    if (before.isEmpty() || text.isEmpty())
        return false;
    const char32_t last = lastCodePoint(before);
    if (QChar::isSpace(last) || opens(last))
        return false;
    // A dictation that opens with punctuation, a quote or a space gets no extra space, so ", then"
    // joins directly onto a word.
    return QChar::isLetterOrNumber(firstCodePoint(text));
}

} // namespace

std::optional<QString> CaretSeam::textBefore(
    const std::optional<QString>& value, const std::optional<TextRange>& selection)
{
    if (!value || !selection)
        return std::nullopt;
    const qint64 caret = selection->location;
    // A caret equal to the size is valid and means the end of the text. One out of range gives no
    // answer rather than a clamped, misleading one.
    if (caret < 0 || caret > value->size())
        return std::nullopt;
    return value->left(caret);
}

QString CaretSeam::fit(const std::optional<QString>& before, const QString& text, bool followCase)
{
    if (!before)
        return text;
    // After "We met", "Then left" becomes "then left" when case is followed, and the next step
    // makes it " then left".
    const QString fitted = followCase ? withFirstLetterFor(text, sentenceAfter(*before)) : text;
    return needsSpace(*before, fitted) ? QLatin1Char(' ') + fitted : fitted;
}
