/*
 * Finds whole words by letting the regex propose hits and then testing the code points on either
 * side of each one. An instance comes from compile(), which rejects an invalid pattern first.
 * matches() yields the accepted ranges and replaceAll() builds its result from them, so both agree
 * on what a word is.
 */
#include "Engine/Vocabulary/WholeWordPattern.h"

#include "Platform/Foundation/Text.h"

namespace {

// Needs an index of at least 1, which matches() ensures by testing for start 0 first. A surrogate
// without its partner is returned as its own code unit.
char32_t codePointBefore(const QString& text, int index)
{
    const QChar last = text.at(index - 1);
    if (last.isLowSurrogate() && index >= 2 && text.at(index - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(index - 2), last);
    return last.unicode();
}

char32_t codePointAt(const QString& text, int index)
{
    const QChar first = text.at(index);
    if (first.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(index + 1));
    return first.unicode();
}

} // namespace

WholeWordPattern::WholeWordPattern(Regex regex)
    : m_regex(std::move(regex))
{
}

std::optional<WholeWordPattern> WholeWordPattern::compile(const QString& core)
{
    Regex regex(core, Regex::CaseInsensitive);
    if (!regex.isValid())
        return std::nullopt;
    return WholeWordPattern(std::move(regex));
}

std::vector<WholeWordPattern::Range> WholeWordPattern::matches(const QString& text) const
{
    std::vector<Range> found;
    int from = 0;
    while (const std::optional<Regex::Match> match = m_regex.firstMatch(text, from)) {
        const int start = match->start();
        const int end = match->end();
        // For "cat" in "concat cat", the hit at 3 follows an "n" and is rejected; the search
        // resumes at 4 and accepts 7 to 10.
        const bool bounded = (start == 0 || !Text::isLetterOrNumber(codePointBefore(text, start)))
            && (end >= text.size() || !Text::isLetterOrNumber(codePointAt(text, end)));
        if (bounded && end > start) {
            found.push_back({start, end});
            from = end;
        } else {
            // As the lookarounds would: try again from the next code point.
            from = start + (codePointAt(text, start) > 0xFFFF ? 2 : 1);
        }
        if (from > text.size())
            break;
    }
    return found;
}

QString WholeWordPattern::replaceAll(const QString& text, const QString& replacement) const
{
    QString result;
    int copied = 0;
    for (const Range& range : matches(text)) {
        result += QStringView(text).mid(copied, range.start - copied);
        result += replacement;
        // Gaps are copied from the original text, so a replacement is not searched again.
        copied = range.end;
    }
    result += QStringView(text).mid(copied);
    return result;
}
