#pragma once

#include <QString>
#include <QStringList>

// Unicode text operations on ICU. A "character" is a grapheme cluster, as a user sees it.
namespace Text {

int graphemeCount(const QString& text);
// The first `count` characters (all of them when there are fewer).
QString graphemePrefix(const QString& text, int count);
// The last `count` characters.
QString graphemeSuffix(const QString& text, int count);
// The characters one by one.
QStringList graphemes(const QString& text);

// White space and line breaks: Unicode spaces (Z*), tab, U+000A-U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t codePoint);
// Spaces and tabs only: Unicode space separators (Zs) and tab.
bool isSpaceOrTab(char32_t codePoint);
// Line breaks: U+000A-U+000D, U+0085 and the line and paragraph separators.
bool isLineBreak(char32_t codePoint);
QString trimmedWhitespaceAndNewlines(const QString& text);
QString trimmedSpacesAndTabs(const QString& text);
// Non-empty pieces of the text cut at every white-space or line-break character.
QStringList splitOnWhitespace(const QString& text);

// Equality after canonical composition (NFC).
bool equalNfc(const QString& a, const QString& b);
QString nfc(const QString& text);

// Case-insensitive search with full Unicode case folding.
bool containsCaseInsensitive(const QString& text, const QString& fragment);
bool equalCaseInsensitive(const QString& a, const QString& b);
// Full Unicode case mappings (ß upper-cases to SS).
QString lowercased(const QString& text);
QString uppercased(const QString& text);
// Upper-cases the first character, leaving the rest.
QString capitalizedFirst(const QString& text);

// Words by ICU's word-boundary rules: the pieces that contain a letter or a digit.
QStringList words(const QString& text);

bool isLetter(char32_t codePoint);
bool isDigit(char32_t codePoint);
// Numbers of every kind (general categories N*: digits, letter numbers such as Ⅻ, ½).
bool isNumber(char32_t codePoint);
bool isLetterOrDigit(char32_t codePoint);
// Letters and numbers of any script (general categories L* and N*): what words are made of.
bool isLetterOrNumber(char32_t codePoint);
// Letters, marks and numbers of any script (general categories L*, M* and N*).
bool isAlphanumeric(char32_t codePoint);
bool isAsciiLetter(char32_t codePoint);
bool isAsciiDigit(char32_t codePoint);
bool isPunctuation(char32_t codePoint);
// The marks that end a sentence: . ! ?
bool isSentenceEnd(char32_t codePoint);
// The quotes and the bracket that may open a sentence or phrase: " ' “ ‘ (
bool isOpeningQuoteOrBracket(char32_t codePoint);
// The quotes and the bracket that may close one: " ' ” ’ )
bool isClosingQuoteOrBracket(char32_t codePoint);
// The Unicode Emoji and Emoji_Presentation properties.
bool isEmoji(char32_t codePoint);
bool isEmojiPresentation(char32_t codePoint);

} // namespace Text
