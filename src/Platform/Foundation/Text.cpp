/*
 * Counts, cuts, trims, compares and classifies Unicode text, converting between QString and ICU
 * strings where ICU does the work. Character and word functions share boundaries(), which lists
 * UTF-16 offsets that they then use to slice the original QString. Trimming and white-space
 * splitting walk whole code points instead, so a surrogate pair is never tested by halves. When
 * ICU fails, boundaries() and nfc() fall back to a plain result and report no error.
 */
#include "Platform/Foundation/Text.h"

#include "Platform/Foundation/IcuString.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace {

// Creating a break iterator costs far more than running it, so each thread keeps one of each
// kind. Null when ICU cannot make one.
icu::BreakIterator* breakIterator(bool wordBreaks)
{
    // An iterator holds the text and position it is working on, so threads must not share one.
    thread_local std::unique_ptr<icu::BreakIterator> characters;
    thread_local std::unique_ptr<icu::BreakIterator> words;
    std::unique_ptr<icu::BreakIterator>& iterator = wordBreaks ? words : characters;
    if (!iterator) {
        UErrorCode status = U_ZERO_ERROR;
        iterator.reset(wordBreaks ? icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status)
                                  : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // Dropping the failed iterator makes the next call on this thread try again.
        if (U_FAILURE(status))
            iterator.reset();
    }
    return iterator.get();
}

// Offsets (in UTF-16 units) of every boundary, from 0 to the length.
std::vector<int> boundaries(const QString& text, bool wordBreaks)
{
    icu::BreakIterator* iterator = breakIterator(wordBreaks);
    std::vector<int> result;
    if (!iterator) {
        // Without an iterator every UTF-16 unit counts as a piece: "ab" gives 0, 1, 2, the same
        // shape as the normal result.
        for (int i = 0; i <= text.size(); ++i)
            result.push_back(i);
        return result;
    }
    const icu::UnicodeString icuText = toIcu(text);
    // The iterator refers to icuText rather than copying it, so icuText has to live until the loop
    // below is done.
    iterator->setText(icuText);
    for (int32_t position = iterator->first(); position != icu::BreakIterator::DONE; position = iterator->next())
        result.push_back(position);
    // NOTE: the iterator keeps a reference to its text; never leave it pointing at a local.
    static const icu::UnicodeString nothing;
    iterator->setText(nothing);
    return result;
}

template <typename Predicate> QString trimmed(const QString& text, Predicate isTrimmed)
{
    const std::u32string codePoints = text.toStdU32String();
    size_t begin = 0;
    size_t end = codePoints.size();
    // Text made up wholly of trimmed characters moves begin up to end; the second loop then does
    // nothing and the result is empty.
    while (begin < end && isTrimmed(codePoints[begin]))
        ++begin;
    while (end > begin && isTrimmed(codePoints[end - 1]))
        --end;
    return QString::fromStdU32String(codePoints.substr(begin, end - begin));
}

// Folding can change the length: ß becomes ss, so "Straße" matches "STRASSE". It does not
// normalize, so a composed é and an e with a combining accent still differ.
icu::UnicodeString folded(const QString& text)
{
    icu::UnicodeString value = toIcu(text);
    value.foldCase(U_FOLD_CASE_DEFAULT);
    return value;
}

} // namespace

namespace Text {

int graphemeCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // Below U+0300 nothing combines, except a line feed after a carriage return.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; }))
        return int(text.size() - text.count(QStringLiteral("\r\n")));
    // n characters have n + 1 boundaries, as both ends of the text are listed.
    return static_cast<int>(boundaries(text, false).size()) - 1;
}

QString graphemePrefix(const QString& text, int count)
{
    if (count <= 0)
        return {};
    const std::vector<int> bounds = boundaries(text, false);
    // bounds[count] is where the prefix ends. For "abc" the bounds are 0, 1, 2, 3: a count of 2
    // cuts at offset 2 and gives "ab", while 3 reaches the end and returns the whole text.
    if (count + 1 >= static_cast<int>(bounds.size()))
        return text;
    return text.left(bounds[count]);
}

QString graphemeSuffix(const QString& text, int count)
{
    if (count <= 0)
        return {};
    const std::vector<int> bounds = boundaries(text, false);
    const int total = static_cast<int>(bounds.size()) - 1;
    if (count >= total)
        return text;
    // Counts back from the end: for "abc" total is 3, so a count of 1 starts at bounds[2] and
    // gives "c".
    return text.mid(bounds[total - count]);
}

QStringList graphemes(const QString& text)
{
    QStringList result;
    if (text.isEmpty())
        return result;
    const std::vector<int> bounds = boundaries(text, false);
    for (size_t i = 0; i + 1 < bounds.size(); ++i)
        result.append(text.mid(bounds[i], bounds[i + 1] - bounds[i]));
    return result;
}

bool isWhitespaceOrNewline(char32_t codePoint)
{
    return isSpaceOrTab(codePoint) || isLineBreak(codePoint);
}

bool isLineBreak(char32_t codePoint)
{
    return (codePoint >= 0x0A && codePoint <= 0x0D) || codePoint == 0x85 || codePoint == 0x2028 || codePoint == 0x2029;
}

bool isSpaceOrTab(char32_t codePoint)
{
    // Tab is a control character to Unicode, not a space separator, so it needs its own test. A
    // no-break space passes; a zero-width space does not.
    return codePoint == U'\t' || u_charType(static_cast<UChar32>(codePoint)) == U_SPACE_SEPARATOR;
}

QString trimmedWhitespaceAndNewlines(const QString& text)
{
    return trimmed(text, isWhitespaceOrNewline);
}

QString trimmedSpacesAndTabs(const QString& text)
{
    return trimmed(text, isSpaceOrTab);
}

QStringList splitOnWhitespace(const QString& text)
{
    QStringList pieces;
    std::u32string current;
    for (char32_t codePoint : text.toStdU32String()) {
        if (isWhitespaceOrNewline(codePoint)) {
            // Leading or repeated white space leaves current empty here, so " a  b" gives just "a"
            // and "b".
            if (!current.empty())
                pieces.append(QString::fromStdU32String(current));
            current.clear();
        } else {
            current.push_back(codePoint);
        }
    }
    // The last piece has no white space after it to close it in the loop.
    if (!current.empty())
        pieces.append(QString::fromStdU32String(current));
    return pieces;
}

QString nfc(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return text;
    const icu::UnicodeString normalized = normalizer->normalize(toIcu(text), status);
    return U_FAILURE(status) ? text : fromIcu(normalized);
}

bool equalNfc(const QString& a, const QString& b)
{
    // Identical strings skip normalization; composed and decomposed forms of the same letter match
    // in the second test.
    return a == b || nfc(a) == nfc(b);
}

bool containsCaseInsensitive(const QString& text, const QString& fragment)
{
    // An empty fragment is found in any text, even an empty one.
    if (fragment.isEmpty())
        return true;
    return folded(text).indexOf(folded(fragment)) >= 0;
}

bool equalCaseInsensitive(const QString& a, const QString& b)
{
    return folded(a) == folded(b);
}

QString lowercased(const QString& text)
{
    icu::UnicodeString value = toIcu(text);
    // The root locale keeps the result independent of the user's language: under Turkish rules "I"
    // would become a dotless ı.
    value.toLower(icu::Locale::getRoot());
    return fromIcu(value);
}

QString uppercased(const QString& text)
{
    icu::UnicodeString value = toIcu(text);
    value.toUpper(icu::Locale::getRoot());
    return fromIcu(value);
}

QString capitalizedFirst(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QString first = graphemePrefix(text, 1);
    // The rest is cut by the length of the original first character, since upper-casing may
    // lengthen it: "ßa" becomes "SS" plus "a".
    return uppercased(first) + text.mid(first.size());
}

QStringList words(const QString& text)
{
    QStringList result;
    const std::vector<int> bounds = boundaries(text, true);
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        const QString piece = text.mid(bounds[i], bounds[i + 1] - bounds[i]);
        // Word boundaries also enclose spaces and punctuation. "Hi, you" splits into "Hi", ",", "
        // " and "you", of which the first and last are kept. The break keeps a piece from being
        // added once per letter.
        for (char32_t codePoint : piece.toStdU32String()) {
            if (isLetterOrDigit(codePoint)) {
                result.append(piece);
                break;
            }
        }
    }
    return result;
}

bool isLetter(char32_t codePoint)
{
    return u_isalpha(static_cast<UChar32>(codePoint));
}

bool isDigit(char32_t codePoint)
{
    // Decimal digits of any script pass, but ½ and Ⅻ do not; isNumber() takes those too.
    return u_isdigit(static_cast<UChar32>(codePoint));
}

bool isNumber(char32_t codePoint)
{
    // The macro turns the code point's general category into a single bit, which is tested against
    // the set of number categories.
    return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & U_GC_N_MASK) != 0;
}

bool isLetterOrDigit(char32_t codePoint)
{
    return u_isalnum(static_cast<UChar32>(codePoint));
}

bool isLetterOrNumber(char32_t codePoint)
{
    constexpr uint32_t categories = U_GC_L_MASK | U_GC_N_MASK;
    return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & categories) != 0;
}

bool isAlphanumeric(char32_t codePoint)
{
    constexpr uint32_t categories = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK;
    // Counting marks keeps a decomposed letter's combining accent together with its base.
    return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & categories) != 0;
}

bool isAsciiLetter(char32_t codePoint)
{
    return (codePoint >= U'a' && codePoint <= U'z') || (codePoint >= U'A' && codePoint <= U'Z');
}

bool isAsciiDigit(char32_t codePoint)
{
    return codePoint >= U'0' && codePoint <= U'9';
}

bool isPunctuation(char32_t codePoint)
{
    // Covers the Unicode punctuation categories; symbols such as + and $ fall outside them.
    return u_ispunct(static_cast<UChar32>(codePoint));
}

bool isSentenceEnd(char32_t codePoint)
{
    return codePoint == U'.' || codePoint == U'!' || codePoint == U'?';
}

bool isOpeningQuoteOrBracket(char32_t codePoint)
{
    // Straight quotes look the same on both sides, so they are accepted here and as closing
    // quotes.
    return codePoint == U'"' || codePoint == U'\'' || codePoint == U'“' || codePoint == U'‘' || codePoint == U'(';
}

bool isClosingQuoteOrBracket(char32_t codePoint)
{
    return codePoint == U'"' || codePoint == U'\'' || codePoint == U'”' || codePoint == U'’' || codePoint == U')';
}

bool isEmoji(char32_t codePoint)
{
    // This property also holds for the digits 0-9, # and *, which can begin keycap emoji, so a
    // true answer does not mean the character is drawn as a picture.
    return u_hasBinaryProperty(UChar32(codePoint), UCHAR_EMOJI);
}

bool isEmojiPresentation(char32_t codePoint)
{
    // Narrower than isEmoji(): true for characters shown as emoji by default, so not for digits or
    // a plain ❤ (U+2764).
    return u_hasBinaryProperty(UChar32(codePoint), UCHAR_EMOJI_PRESENTATION);
}

} // namespace Text
