/*
 * Splits a spoken or typed day plan into entries and reads a start, a length and a title from
 * each; it also reads single typed times and lengths. For a plan, blocks() takes the clauses, and
 * a parser claims the tokens of the time and the length in each, leaving the rest as the title.
 * Starts leave the parser as said, flagged when the half of the day is open. blocks() then settles
 * them from the day start and the previous entry, so the clauses must be handled in order.
 */
#include "Engine/Day/BlockPhrase.h"

#include "Engine/Day/BlockPhraseReader.h"
#include "Engine/Day/DecimalText.h"
#include "Platform/Foundation/Text.h"

#include <cmath>
#include <vector>

#include <algorithm>

namespace {

using BlockPhraseReader::ClockRead;
using BlockPhraseReader::Token;
using Clause = QList<Token>;

// Also true for empty text, since no character fails the test; callers have to deal with emptiness
// themselves.
bool isNumeric(const QString& text)
{
    for (const char32_t codePoint : text.toUcs4()) {
        if (!Text::isNumber(codePoint))
            return false;
    }
    return true;
}

// A numeric part read as ASCII digits. Other numeric characters ("½", "٩") pass the numeric test
// but name no clock time, so they give none rather than 0.
std::optional<qint64> numericPart(const QString& text)
{
    if (!isNumeric(text))
        return std::nullopt;
    return DecimalText::integer(text);
}

// Minutes for a floating-point count of hours; none when it does not fit.
std::optional<qint64> roundedMinutes(double value)
{
    // std::round takes halves away from zero, so 12.5 becomes 13. Casting a double that does not
    // fit qint64 is undefined behaviour, so NaN, infinities and huge values are turned away before
    // the cast.
    const double rounded = std::round(value);
    if (!std::isfinite(rounded) || std::abs(rounded) > 9.0e15)
        return std::nullopt;
    return qint64(rounded);
}

struct Parsed
{
    BlockPhrase::Draft draft;
    // Set only together with a start, which lets blocks() dereference the start without a check.
    bool ambiguous = false;
};

// Keeps a reference to the clause, which must outlive the parser. The used flags pile up during
// parse(), so one parser serves one call.
class ClauseParser
{
public:
    explicit ClauseParser(const Clause& clause)
        : m_clause(clause)
        , m_used(clause.size(), false)
    {
    }

    std::optional<Parsed> parse();

private:
    void mark(int from, int to)
    {
        for (int i = qMax(from, 0); i < qMin(to, int(m_clause.size())); ++i)
            m_used[i] = true;
    }
    bool keyIsRangeWord(int i) const { return i < m_clause.size() && BlockPhraseReader::isRangeWord(m_clause[i].key); }

    const Clause& m_clause;
    std::vector<bool> m_used;
};

std::optional<Parsed> ClauseParser::parse()
{
    const int n = int(m_clause.size());
    std::optional<qint64> start;
    std::optional<qint64> length;
    bool ambiguous = false;
    // Takes the first time with enough support. A bare number, as in "buy 2 lamps", counts only
    // after a preposition ("at 2") or before a range ("2 to 3"); "9:30" or "noon" needs neither.
    for (int i = 0; i < n && !start; ++i) {
        const auto t = BlockPhraseReader::readTime(m_clause, i);
        if (!t)
            continue;
        const bool afterPreposition = i > 0 && BlockPhraseReader::isTimePreposition(m_clause[i - 1].key);
        const bool opensRange = keyIsRangeWord(t->next) && BlockPhraseReader::readTime(m_clause, t->next + 1);
        if (!t->strong && !afterPreposition && !opensRange)
            continue;
        start = t->minute;
        ambiguous = !t->unambiguous;
        mark(afterPreposition ? i - 1 : i, t->next);
        if (keyIsRangeWord(t->next)) {
            if (const auto end = BlockPhraseReader::readTime(m_clause, t->next + 1)) {
                qint64 d = end->minute - *start;
                // Either end may lack am or pm, so half days are added until the end lies after
                // the start: "11 to 1" gives 60 - 660 = -600, then 120 minutes. Equal ends give
                // 720, which the clamp below cuts to 600.
                while (d <= 0)
                    d += 720;
                length = d;
                mark(t->next, end->next);
            }
        }
    }
    if (!length) {
        // Claimed tokens are skipped so that the number of the start is not taken for a length. In
        // "gym at 7 for 45 minutes", "at 7" is already claimed, the length is found at "45", and
        // "for" is claimed with it, leaving "gym".
        for (int i = 0; i < n; ++i) {
            if (m_used[i])
                continue;
            const auto r = BlockPhraseReader::readDuration(m_clause, i);
            if (!r)
                continue;
            length = r->minutes;
            const bool lead = i > 0
                && (m_clause[i - 1].key == QStringLiteral("for")
                    || BlockPhraseReader::isSeparatorWord(m_clause[i - 1].key));
            mark(lead ? i - 1 : i, r->next);
            break;
        }
    }
    QStringList words;
    for (int i = 0; i < n; ++i) {
        // Dropping separators turns "follow-up", which arrives as three tokens, into "follow up".
        if (!m_used[i] && !BlockPhraseReader::isSeparatorWord(m_clause[i].key))
            words.append(m_clause[i].raw);
    }
    const QString title = Text::graphemePrefix(Text::trimmedSpacesAndTabs(words.join(QLatin1Char(' '))), 80);
    // A length alone makes no entry: "for 30 minutes" is dropped here, while "at 9" passes with an
    // empty title.
    if (!start && title.isEmpty())
        return std::nullopt;
    const qint64 duration = length ? std::clamp<qint64>(*length, 5, 600) : 30;
    return Parsed {{start, duration, title}, start && ambiguous};
}

std::optional<Parsed> parse(const Clause& clause)
{
    return ClauseParser(clause).parse();
}

// The growing clause is parsed again as tokens arrive, because a boundary can depend on whether it
// already has a start. Each line ends with a flush, so no clause spans two lines.
QList<Clause> clauses(const QString& text)
{
    QList<Clause> result;
    Clause current;
    const auto flush = [&] {
        Clause clause = current;
        current.clear();
        // Fillers go from the front only: "and lunch" loses its "and", "bread and butter" keeps
        // it. A clause left empty is not added, so flushing twice in a row, as after the empty
        // line inside "\r\n", does no harm.
        while (!clause.isEmpty()
            && (BlockPhraseReader::isFillerWord(clause.first().key)
                || BlockPhraseReader::isSeparatorWord(clause.first().key)))
            clause.removeFirst();
        if (clause.size() >= 2 && clause[0].key == QStringLiteral("after") && clause[1].key == QStringLiteral("that"))
            clause.remove(0, 2);
        if (!clause.isEmpty())
            result.append(clause);
    };
    static const QString lineBreaks = QStringLiteral("\n\u000B\u000C\r\u0085\u2028\u2029");
    QStringList lines;
    QString line;
    for (const QChar c : text) {
        if (lineBreaks.contains(c)) {
            lines.append(line);
            line.clear();
        } else {
            line.append(c);
        }
    }
    lines.append(line);
    for (const QString& lineText : std::as_const(lines)) {
        const QList<Token> tokens = BlockPhraseReader::tokens(lineText);
        for (int j = 0; j < tokens.size(); ++j) {
            const Token& token = tokens[j];
            if (BlockPhraseReader::isBreakWord(token.key)) {
                flush();
                continue;
            }
            // A time right after a range word or a preposition belongs to the current clause, as
            // the 10 in "9 to 10", and must not split it.
            if (!current.isEmpty() && !BlockPhraseReader::isRangeWord(current.last().key)
                && !BlockPhraseReader::isTimePreposition(current.last().key)) {
                const auto parsed = parse(current);
                if (parsed && parsed->draft.start) {
                    // The token is not in the clause yet, so a flush closes the earlier entry and
                    // the time opens the next: "gym at 7 9:30 standup" splits before "9:30". A
                    // weak number does not split, or "gym at 7 for 2 hours" would lose its length.
                    if (const auto t = BlockPhraseReader::readTime(tokens, j)) {
                        const bool opensRange = t->next < tokens.size()
                            && BlockPhraseReader::isRangeWord(tokens[t->next].key)
                            && BlockPhraseReader::readTime(tokens, t->next + 1);
                        if (t->strong || opensRange)
                            flush();
                    }
                }
            }
            current.append(token);
            if (token.endsSentence) {
                flush();
            } else if (token.endsPhrase) {
                // A comma ends an entry once it has both a start and a title: "gym at 7, lunch at
                // 12" splits, while "at 9, standup" and "eggs, milk" stay whole.
                const auto parsed = parse(current);
                if (parsed && parsed->draft.start && !parsed->draft.title.isEmpty())
                    flush();
            }
        }
        flush();
    }
    return result;
}

} // namespace

namespace BlockPhrase {

std::optional<qint64> time(const QString& input)
{
    QString text = Text::trimmedSpacesAndTabs(Text::lowercased(input));
    if (text.isEmpty())
        return std::nullopt;
    std::optional<QChar> meridiem;
    for (const char* suffix : {"a.m.", "p.m.", "am", "pm", "a", "p"}) {
        if (text.endsWith(QLatin1String(suffix))) {
            meridiem = QLatin1Char(suffix[0]);
            text = Text::trimmedSpacesAndTabs(text.chopped(qsizetype(qstrlen(suffix))));
            break;
        }
    }
    if (text.isEmpty())
        return std::nullopt;
    std::optional<qint64> hour;
    std::optional<qint64> minute;
    qsizetype separator = -1;
    for (qsizetype i = 0; i < text.size() && separator < 0; ++i) {
        if (text[i] == QLatin1Char(':') || text[i] == QLatin1Char('.') || text[i] == QLatin1Char('h'))
            separator = i;
    }
    if (separator >= 0) {
        hour = DecimalText::integer(text.left(separator));
        const QString minutePart = text.mid(separator + 1);
        // "9h" means the full hour. Two characters give the minutes, yet the whole part must be
        // numeric: "9:305" reads as 9:30, "9:30x" gives none.
        minute = minutePart.isEmpty() ? std::optional<qint64>(0) : numericPart(Text::graphemePrefix(minutePart, 2));
        if (!minutePart.isEmpty() && !isNumeric(minutePart))
            return std::nullopt;
    } else {
        const QStringList characters = Text::graphemes(text);
        if (!isNumeric(text))
            return std::nullopt;
        // Without a separator the number of digits decides: "9" and "12" are hours, "930" splits
        // into 9 and 30, "0930" into 09 and 30.
        switch (characters.size()) {
        case 1:
        case 2:
            hour = numericPart(text);
            minute = 0;
            break;
        case 3:
            hour = numericPart(characters[0]);
            minute = numericPart(characters[1] + characters[2]);
            break;
        case 4:
            hour = numericPart(characters[0] + characters[1]);
            minute = numericPart(characters[2] + characters[3]);
            break;
        default:
            return std::nullopt;
        }
    }
    if (!hour || !minute)
        return std::nullopt;
    qint64 h = *hour;
    if (meridiem) {
        // An hour with am or pm must be 1 to 12, so "13pm" gives none. 12 pm stays 12 and 12 am
        // becomes 0, which makes "12:15 am" minute 15.
        if (h < 1 || h > 12)
            return std::nullopt;
        if (*meridiem == QLatin1Char('p') && h < 12)
            h += 12;
        else if (*meridiem == QLatin1Char('a') && h == 12)
            h = 0;
    }
    if (h < 0 || h > 23 || *minute < 0 || *minute > 59)
        return std::nullopt;
    return h * 60 + *minute;
}

std::optional<qint64> duration(const QString& input)
{
    const QString text = Text::trimmedSpacesAndTabs(Text::lowercased(input));
    if (text.isEmpty())
        return std::nullopt;
    if (const qsizetype colon = text.indexOf(QLatin1Char(':')); colon >= 0) {
        const auto hours = DecimalText::integer(text.left(colon));
        const auto minutes = DecimalText::integer(Text::graphemePrefix(text.mid(colon + 1), 2));
        // The bound keeps the product with 60 inside qint64. Minutes are not held to 59: "1:75"
        // gives 135.
        if (!hours || !minutes || qAbs(*hours) > 100000000000LL)
            return std::nullopt;
        return *hours * 60 + *minutes;
    }
    if (const qsizetype h = text.indexOf(QLatin1Char('h')); h >= 0) {
        // The first run of digits after the h is added as minutes: "1.5h" gives 90, "1h 30m" gives
        // 60 + 30. When the text before the h is no number, the leading number is tried below.
        if (const auto hours = DecimalText::floating(Text::trimmedSpacesAndTabs(text.left(h)))) {
            qint64 minutes = 0;
            qsizetype i = h + 1;
            while (i < text.size() && !Text::isAsciiDigit(text[i].unicode()))
                ++i;
            qsizetype end = i;
            while (end < text.size() && Text::isAsciiDigit(text[end].unicode()))
                ++end;
            if (end > i) {
                const auto digits = DecimalText::integer(text.mid(i, end - i));
                if (!digits)
                    return std::nullopt;
                minutes = *digits;
            }
            const auto base = roundedMinutes(*hours * 60.0);
            if (!base)
                return std::nullopt;
            return *base + minutes;
        }
    }
    QString leading;
    // The unit is not looked at here: a number at the front counts as minutes, so "45 min" and
    // plain "45" both give 45.
    for (const QString& c : Text::graphemes(text)) {
        if (c != QStringLiteral(".") && !isNumeric(c))
            break;
        leading += c;
    }
    if (leading.isEmpty())
        return std::nullopt;
    const auto value = DecimalText::floating(leading);
    if (!value)
        return std::nullopt;
    return roundedMinutes(*value);
}

QList<Draft> blocks(const QString& text, int dayStartHour)
{
    QList<Draft> drafts;
    std::optional<qint64> previousStart;
    for (const Clause& clause : clauses(text)) {
        auto parsed = parse(clause);
        if (!parsed)
            continue;
        if (parsed->ambiguous) {
            qint64 s = *parsed->draft.start;
            // With a day start of 8, "at 2" is 120, below 480, and moves to 840. The second test
            // keeps the moved start on the same day.
            if (s < qint64(dayStartHour) * 60 && s + 720 < 1440)
                s += 720;
            // With a day start of 8, "standup at 10, dinner at 8" has 480 before 600, so dinner
            // moves to 1200. This cannot follow the shift above, since a moved start is at least
            // 720 and another half day would leave the day.
            if (previousStart && s < *previousStart && *previousStart < s + 720 && s + 720 < 1440)
                s += 720;
            parsed->draft.start = s;
        }
        // Keeps the start after any shift, so the next clause is compared with the settled time.
        // Clauses without a start leave it alone.
        if (parsed->draft.start)
            previousStart = parsed->draft.start;
        drafts.append(parsed->draft);
    }
    return drafts;
}

} // namespace BlockPhrase
