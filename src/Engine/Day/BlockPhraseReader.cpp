/*
 * Cuts a line of a day plan into tokens and reads numbers, clock times and lengths at a given
 * token position. Tokenizing splits off dashes and strips punctuation, but records in the token
 * whether a phrase or sentence ended there. The readers build on one another: times and lengths
 * both use the number reader, and compact tokens such as "9:30" go to BlockPhrase. A reader
 * returns nothing when the tokens do not fit, or else a value with the index of the first token
 * after it, so callers can probe a position and carry on from there.
 */
#include "Engine/Day/BlockPhraseReader.h"

#include "Engine/Day/BlockPhrase.h"
#include "Engine/Day/DecimalText.h"
#include "Platform/Foundation/Regex.h"
#include "Platform/Foundation/Text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

using BlockPhraseReader::ClockRead;
using BlockPhraseReader::DurationRead;
using BlockPhraseReader::MeridiemRead;
using BlockPhraseReader::NumberRead;
using BlockPhraseReader::Token;

// Returned by reference because lookups compare constFind() with constEnd() from a second call,
// and both iterators must come from the same hash. Numbers above nineteen are built in
// readNumber() from a ten and a unit.
const QHash<QString, qint64>& unitWords()
{
    static const QHash<QString, qint64> words {
        {QStringLiteral("zero"), 0},
        {QStringLiteral("oh"), 0},
        {QStringLiteral("one"), 1},
        {QStringLiteral("two"), 2},
        {QStringLiteral("three"), 3},
        {QStringLiteral("four"), 4},
        {QStringLiteral("five"), 5},
        {QStringLiteral("six"), 6},
        {QStringLiteral("seven"), 7},
        {QStringLiteral("eight"), 8},
        {QStringLiteral("nine"), 9},
        {QStringLiteral("ten"), 10},
        {QStringLiteral("eleven"), 11},
        {QStringLiteral("twelve"), 12},
        {QStringLiteral("thirteen"), 13},
        {QStringLiteral("fourteen"), 14},
        {QStringLiteral("fifteen"), 15},
        {QStringLiteral("sixteen"), 16},
        {QStringLiteral("seventeen"), 17},
        {QStringLiteral("eighteen"), 18},
        {QStringLiteral("nineteen"), 19},
    };
    return words;
}

const QHash<QString, qint64>& tensWords()
{
    static const QHash<QString, qint64> words {
        {QStringLiteral("twenty"), 20},
        {QStringLiteral("thirty"), 30},
        {QStringLiteral("forty"), 40},
        {QStringLiteral("fourty"), 40},
        {QStringLiteral("fifty"), 50},
    };
    return words;
}

// Keys are compared whole and in lower case. The single "h" serves "2 h"; "2h" is one token and is
// caught by the compact pattern in readDuration().
bool isHourWord(const QString& key)
{
    static const QSet<QString> words {QStringLiteral("hour"), QStringLiteral("hours"), QStringLiteral("hr"),
        QStringLiteral("hrs"), QStringLiteral("h")};
    return words.contains(key);
}

bool isMinuteWord(const QString& key)
{
    static const QSet<QString> words {QStringLiteral("minute"), QStringLiteral("minutes"), QStringLiteral("min"),
        QStringLiteral("mins"), QStringLiteral("m")};
    return words.contains(key);
}

// Also true for empty text, which is why readNumber() tests for an empty key first.
bool allNumeric(const QString& text)
{
    for (const char32_t codePoint : text.toUcs4()) {
        if (!Text::isNumber(codePoint))
            return false;
    }
    return true;
}

// Null outside the list, so the readers can look ahead past the end without checking bounds. The
// pointer leads into the list and holds only while the list is unchanged.
const QString* keyAt(const QList<Token>& tokens, int i)
{
    return i >= 0 && i < tokens.size() ? &tokens[i].key : nullptr;
}

bool keyIs(const QList<Token>& tokens, int i, const QString& word)
{
    const QString* key = keyAt(tokens, i);
    return key && *key == word;
}

} // namespace

namespace BlockPhraseReader {

// A dash is a range word and a separator word at once: between two times it makes a range,
// elsewhere it is dropped from the title. The long dashes are listed because splitOnDashes()
// returns a lone dash unchanged.
bool isRangeWord(const QString& key)
{
    static const QSet<QString> words {QStringLiteral("to"), QStringLiteral("until"), QStringLiteral("till"),
        QStringLiteral("til"), QStringLiteral("through"), QStringLiteral("-"), QStringLiteral("\u2013"),
        QStringLiteral("\u2014")};
    return words.contains(key);
}

// Such a word lets the bare number after it count as a start and is then claimed with it.
// Elsewhere it stays in the title, as in "talk about taxes".
bool isTimePreposition(const QString& key)
{
    static const QSet<QString> words {QStringLiteral("at"), QStringLiteral("from"), QStringLiteral("by"),
        QStringLiteral("around"), QStringLiteral("about"), QStringLiteral("starting")};
    return words.contains(key);
}

// clauses() ends the entry at such a word and drops the word itself, so it reaches no title.
bool isBreakWord(const QString& key)
{
    static const QSet<QString> words {
        QStringLiteral("then"), QStringLiteral("afterwards"), QStringLiteral("afterward")};
    return words.contains(key);
}

bool isFillerWord(const QString& key)
{
    static const QSet<QString> words {QStringLiteral("and"), QStringLiteral("then"), QStringLiteral("so"),
        QStringLiteral("okay"), QStringLiteral("ok"), QStringLiteral("um"), QStringLiteral("uh"),
        QStringLiteral("also"), QStringLiteral("plus")};
    return words.contains(key);
}

bool isSeparatorWord(const QString& key)
{
    static const QSet<QString> words {QStringLiteral("-"), QStringLiteral("\u2013"), QStringLiteral("\u2014"),
        QStringLiteral("\u00B7"), QStringLiteral("\u2022"), QStringLiteral("|"), QStringLiteral(":")};
    return words.contains(key);
}

// Blanks and tabs are the only cuts, since clauses() has already split the text at line breaks. A
// piece made of nothing but punctuation gives no token, so its comma or full stop ends nothing.
QList<Token> tokens(const QString& line)
{
    QList<Token> result;
    QString piece;
    const auto emitPiece = [&] {
        if (piece.isEmpty())
            return;
        for (const QString& word : splitOnDashes(piece)) {
            if (auto made = token(word))
                result.append(*made);
        }
        piece.clear();
    };
    for (const QChar c : line) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            emitPiece();
        else
            piece.append(c);
    }
    // The last word has no blank after it and is emitted here.
    emitPiece();
    return result;
}

// Makes a dash inside a word a token of its own: "9-10" becomes "9", "-", "10", which reads as a
// range, and "twenty-five" becomes three parts that readNumber() joins again. Whichever dash was
// written, the split part is "-".
QStringList splitOnDashes(const QString& word)
{
    static const QString dashes = QStringLiteral("-\u2013\u2014");
    const QStringList characters = Text::graphemes(word);
    const bool hasDash = std::any_of(
        characters.begin(), characters.end(), [](const QString& c) { return c.size() == 1 && dashes.contains(c[0]); });
    if (characters.size() < 2 || !hasDash)
        return {word};
    QStringList parts;
    QString pending;
    for (const QString& c : characters) {
        if (c.size() == 1 && dashes.contains(c[0])) {
            if (!pending.isEmpty())
                parts.append(pending);
            pending.clear();
            parts.append(QStringLiteral("-"));
        } else {
            pending.append(c);
        }
    }
    if (!pending.isEmpty())
        parts.append(pending);
    return parts;
}

// The raw text keeps its case for titles, while the key is lowered for matching.
std::optional<Token> token(const QString& word)
{
    static const Regex meridiemLetters(QStringLiteral("^[ap]\\.?m?$"), Regex::CaseInsensitive);
    // Quotes, brackets and list bullets before a word.
    const auto leading
        = [](QChar c) { return Text::isOpeningQuoteOrBracket(c.unicode()) || c == u'\u00B7' || c == u'\u2022'; };
    QString text = word;
    while (!text.isEmpty() && leading(text[0]))
        text.remove(0, 1);
    if (text.isEmpty())
        return std::nullopt;
    Token result;
    // Takes off one mark per turn, so stacked marks work: "done)." loses the full stop, which ends
    // the sentence, and then the bracket.
    while (!text.isEmpty()) {
        const QChar last = text.back();
        if (last == QLatin1Char(',')) {
            text.chop(1);
            result.endsPhrase = true;
        } else if (last == QLatin1Char('.')) {
            text.chop(1);
            // The last stop of "a.m." belongs to the abbreviation: what remains, "a.m", matches,
            // and the sentence goes on. For "9pm." the remaining "9pm" does not match, so the
            // sentence ends.
            if (!meridiemLetters.matchesWhole(text))
                result.endsSentence = true;
        } else if (last == QLatin1Char(';') || Text::isSentenceEnd(last.unicode())) {
            text.chop(1);
            result.endsSentence = true;
        } else if (last == QLatin1Char(':') || Text::isClosingQuoteOrBracket(last.unicode())) {
            // Removed without setting a flag, so "9:30: standup" stays one entry.
            text.chop(1);
        } else {
            break;
        }
        if (text.isEmpty())
            return std::nullopt;
    }
    result.raw = text;
    result.key = Text::lowercased(text);
    return result;
}

// The spoken flag tells number words from digits; readTime() sets different limits for the two.
std::optional<NumberRead> readNumber(const QList<Token>& tokens, int i)
{
    const QString* key = keyAt(tokens, i);
    if (!key)
        return std::nullopt;
    if (!key->isEmpty() && allNumeric(*key)) {
        if (const auto value = DecimalText::integer(*key))
            return NumberRead {*value, i + 1, false};
    }
    if (const auto tens = tensWords().constFind(*key); tens != tensWords().constEnd()) {
        // "twenty five" and "twenty-five" both give 25. When no unit from 1 to 9 follows, the read
        // ends right after the ten, so in "twenty - lunch" the dash is left for the caller.
        const int j = keyIs(tokens, i + 1, QStringLiteral("-")) ? i + 2 : i + 1;
        if (const QString* unitKey = keyAt(tokens, j)) {
            const auto unit = unitWords().constFind(*unitKey);
            if (unit != unitWords().constEnd() && *unit >= 1 && *unit <= 9)
                return NumberRead {*tens + *unit, j + 1, true};
        }
        return NumberRead {*tens, i + 1, true};
    }
    if (const auto unit = unitWords().constFind(*key); unit != unitWords().constEnd())
        return NumberRead {*unit, i + 1, true};
    return std::nullopt;
}

std::optional<MeridiemRead> readMeridiem(const QList<Token>& tokens, int i)
{
    const QString* key = keyAt(tokens, i);
    if (!key)
        return std::nullopt;
    // token() has taken off the final stop, so "a.m." arrives here as "a.m".
    if (*key == QStringLiteral("am") || *key == QStringLiteral("a.m"))
        return MeridiemRead {false, i + 1};
    if (*key == QStringLiteral("pm") || *key == QStringLiteral("p.m"))
        return MeridiemRead {true, i + 1};
    if (*key == QStringLiteral("in") && keyIs(tokens, i + 1, QStringLiteral("the"))) {
        if (keyIs(tokens, i + 2, QStringLiteral("morning")))
            return MeridiemRead {false, i + 3};
        if (keyIs(tokens, i + 2, QStringLiteral("afternoon")) || keyIs(tokens, i + 2, QStringLiteral("evening")))
            return MeridiemRead {true, i + 3};
    }
    return std::nullopt;
}

// Tries the named times first, then "half past" phrases, compact tokens and finally a number with
// optional parts. A strong result can stand as a time without a preposition or range; an
// unambiguous one has its half of the day settled. The two are separate: "9:30" is strong but
// still ambiguous.
std::optional<ClockRead> readTime(const QList<Token>& tokens, int i)
{
    static const Regex clockToken(QStringLiteral("^(\\d{1,2}[:.h]\\d{1,2}|\\d{3,4})([ap]\\.?m?\\.?)?$"));
    static const Regex hourWithMeridiem(QStringLiteral("^\\d{1,2}[ap]\\.?m?\\.?$"));
    static const Regex bareDigits(QStringLiteral("^\\d{3,4}$"));
    const QString* key = keyAt(tokens, i);
    if (!key)
        return std::nullopt;
    if (*key == QStringLiteral("noon") || *key == QStringLiteral("midday"))
        return ClockRead {720, i + 1, true, true};
    if (*key == QStringLiteral("midnight"))
        return ClockRead {0, i + 1, true, true};

    if ((*key == QStringLiteral("half") || *key == QStringLiteral("quarter"))
        && (keyIs(tokens, i + 1, QStringLiteral("past")) || keyIs(tokens, i + 1, QStringLiteral("to")))) {
        const auto number = readNumber(tokens, i + 2);
        if (number && number->value >= 0 && number->value <= 12) {
            qint64 offset = *key == QStringLiteral("half") ? 30 : 15;
            if (tokens[i + 1].key == QStringLiteral("to"))
                offset = -offset;
            // "quarter to one" gives 60 - 15 = 45. "quarter to zero" gives -15, which is moved by
            // half a day to 705, or 11:45.
            qint64 minute = number->value * 60 + offset;
            if (minute < 0)
                minute += 720;
            const auto meridiem = readMeridiem(tokens, number->next);
            if (!meridiem)
                return ClockRead {minute, number->next, false, true};
            // The minute is at most 750 here, so the hour runs from 0 to 12. "quarter to one pm"
            // has hour 0 and becomes 12:45, minute 765; "quarter past twelve am" is 735 and
            // becomes minute 15.
            const qint64 h = minute / 60;
            qint64 hour = h;
            if (meridiem->isAfternoon)
                hour = minute < 720 ? h + 12 : 12;
            else
                hour = minute >= 720 && minute < 780 ? 0 : h;
            return ClockRead {hour * 60 + minute % 60, meridiem->next, true, true};
        }
    }

    if (clockToken.matchesWhole(*key) || hourWithMeridiem.matchesWhole(*key)) {
        const auto minute = BlockPhrase::time(*key);
        if (!minute)
            return std::nullopt;
        // From 13:00 on there is no other half of the day to choose, and three or four bare digits
        // such as "930" are taken as said. "9:30" stays open, so blocks() may move it.
        const bool unambiguous = *minute >= 780 || bareDigits.matchesWhole(*key) || key->contains(QLatin1Char('a'))
            || key->contains(QLatin1Char('p'));
        return ClockRead {*minute, i + 1, unambiguous, true};
    }

    const auto hour = readNumber(tokens, i);
    // Digits may use the 24-hour clock, but words stop at twelve, so "twenty" is not taken for an
    // hour.
    if (!hour || hour->value > (hour->spoken ? 12 : 23))
        return std::nullopt;
    int o = hour->next;
    qint64 minutePart = 0;
    bool hasMinutes = false;
    // Either "o'clock" or minutes make the result strong. Minutes in digits need two characters:
    // "9 30" is 9:30, while "9 5" stops after the 9. Spoken minutes have no such rule, so "nine
    // five" is 9:05.
    if (keyIs(tokens, o, QStringLiteral("o'clock")) || keyIs(tokens, o, QStringLiteral("oclock"))) {
        ++o;
        hasMinutes = true;
    } else if (const auto minutes = readNumber(tokens, o); minutes && minutes->value >= 0 && minutes->value <= 59
               && (minutes->spoken || Text::graphemeCount(tokens[o].key) == 2)) {
        minutePart = minutes->value;
        o = minutes->next;
        hasMinutes = true;
    }
    qint64 hourValue = hour->value;
    if (const auto meridiem = readMeridiem(tokens, o)) {
        // 12 am becomes 0 and 12 pm stays 12. An hour already past 12 is kept, so "15 pm" is still
        // 900.
        if (meridiem->isAfternoon && hourValue < 12)
            hourValue += 12;
        else if (!meridiem->isAfternoon && hourValue == 12)
            hourValue = 0;
        return ClockRead {hourValue * 60 + minutePart, meridiem->next, true, true};
    }
    // Even "15" is reported as ambiguous; blocks() leaves it at 900, because half a day more would
    // pass midnight.
    return ClockRead {hourValue * 60 + minutePart, o, false, hasMinutes};
}

// The length is not limited here; the clause parser clamps it to 5 to 600 minutes.
std::optional<DurationRead> readDuration(const QList<Token>& tokens, int i)
{
    static const Regex compact(
        QStringLiteral("^\\d+(\\.\\d+)?(m|min|mins|minute|minutes|h|hr|hrs|hour|hours)$|^\\d+h\\d+$"));
    const QString* key = keyAt(tokens, i);
    if (!key)
        return std::nullopt;
    // Number and unit in one token: "45min" gives 45, "1.5h" and "1h30" both give 90.
    if (compact.matchesWhole(*key)) {
        if (const auto minutes = BlockPhrase::duration(*key))
            return DurationRead {*minutes, i + 1};
    }
    if (*key == QStringLiteral("half") || *key == QStringLiteral("quarter")) {
        // The small words are optional: "half hour" and "half an hour" give 30, "quarter of an
        // hour" gives 15. Without an hour word the read fails, which keeps "half past nine" from
        // being a length.
        int j = keyIs(tokens, i + 1, QStringLiteral("of")) ? i + 2 : i + 1;
        if (keyIs(tokens, j, QStringLiteral("a")) || keyIs(tokens, j, QStringLiteral("an")))
            ++j;
        const QString* unit = keyAt(tokens, j);
        if (unit && isHourWord(*unit))
            return DurationRead {*key == QStringLiteral("half") ? 30 : 15, j + 1};
        return std::nullopt;
    }
    // "a" and "an" stand for one, so "an hour" gives 60.
    qint64 count = 1;
    int j = i + 1;
    if (*key != QStringLiteral("a") && *key != QStringLiteral("an")) {
        const auto number = readNumber(tokens, i);
        if (!number)
            return std::nullopt;
        count = number->value;
        j = number->next;
    }
    const QString* unit = keyAt(tokens, j);
    if (!unit)
        return std::nullopt;
    if (isHourWord(*unit)) {
        // Far beyond any block, and small enough that minutes cannot overflow.
        constexpr qint64 spokenHoursLimit = 100000000000LL;
        const qint64 base = std::clamp(count, -spokenHoursLimit, spokenHoursLimit) * 60;
        // Tested before the minutes below, because "a" is no number there: "one hour and a half"
        // would otherwise end at 60 and leave "and a half" in the title.
        if (keyIs(tokens, j + 1, QStringLiteral("and")) && keyIs(tokens, j + 2, QStringLiteral("a"))
            && keyIs(tokens, j + 3, QStringLiteral("half")))
            return DurationRead {base + 30, j + 4};
        // "1 hour and 20 minutes" and "1 hour 20" both give 80. The "and" is taken only when 1 to
        // 59 follows; "an hour and lunch" gives 60 and leaves "and lunch" unread.
        const int k = keyIs(tokens, j + 1, QStringLiteral("and")) ? j + 2 : j + 1;
        const auto minutes = readNumber(tokens, k);
        if (minutes && minutes->value >= 1 && minutes->value <= 59) {
            const QString* after = keyAt(tokens, minutes->next);
            return DurationRead {base + minutes->value, minutes->next + (after && isMinuteWord(*after) ? 1 : 0)};
        }
        return DurationRead {base, j + 1};
    }
    if (isMinuteWord(*unit))
        return DurationRead {count, j + 1};
    return std::nullopt;
}

} // namespace BlockPhraseReader
