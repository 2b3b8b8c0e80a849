/*
 * Searches and replaces in QString text with ICU. The constructor compiles the pattern once; a
 * search then converts its text and makes its own matcher, so the compiled pattern is shared while
 * the changing match state stays local to the call. A pattern that does not compile leaves
 * m_pattern null: searches then find nothing and replacements return the text unchanged.
 */
#include "Platform/Foundation/Regex.h"

#include "Platform/Foundation/IcuString.h"
#include "Platform/Foundation/Log.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

struct Regex::Compiled
{
    std::unique_ptr<icu::RegexPattern> pattern;

    // The matcher refers to subject instead of copying it, so subject must outlive it. The caller
    // owns the returned matcher.
    icu::RegexMatcher* matcher(const icu::UnicodeString& subject, UErrorCode& status) const
    {
        return pattern->matcher(subject, status);
    }
};

namespace {

uint32_t icuFlags(int options)
{
    uint32_t flags = 0;
    if (options & Regex::CaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & Regex::Multiline)
        flags |= UREGEX_MULTILINE;
    if (options & Regex::DotAll)
        flags |= UREGEX_DOTALL;
    if (options & Regex::Extended)
        flags |= UREGEX_COMMENTS;
    return flags;
}

Regex::Match currentMatch(icu::RegexMatcher& matcher, const QString& subject)
{
    Regex::Match match;
    match.subject = subject;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t count = matcher.groupCount();
    // groupCount leaves out group 0, so the loop includes count itself: (a)(b) gives three
    // entries.
    for (int32_t group = 0; group <= count; ++group) {
        const int32_t start = matcher.start(group, status);
        const int32_t end = matcher.end(group, status);
        match.groups.emplace_back(start, start < 0 ? -1 : end);
    }
    return match;
}

} // namespace

QString Regex::Match::captured(int group) const
{
    if (!matched(group))
        return {};
    return subject.mid(start(group), length(group));
}

Regex::Regex(const QString& pattern, int options)
    : m_source(pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(toIcu(pattern), icuFlags(options), parseError, status));
    if (U_SUCCESS(status) && compiled) {
        m_pattern = std::make_unique<Compiled>();
        m_pattern->pattern = std::move(compiled);
    } else {
        m_error = QStringLiteral("%1 at offset %2").arg(QString::fromUtf8(u_errorName(status))).arg(parseError.offset);
        mlog(QStringLiteral("✗ regular expression does not compile (%1): %2").arg(m_error, pattern));
    }
}

// Defaulted here, where Compiled is complete, because unique_ptr needs that to delete it. A
// moved-from Regex has no pattern and so matches nothing.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::contains(const QString& text) const
{
    return firstMatch(text).has_value();
}

bool Regex::matchesWhole(const QString& text) const
{
    if (!m_pattern)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString subject = toIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(subject, status));
    // Matching can itself fail, for example when backtracking overflows ICU's stack, so status is
    // tested again afterwards.
    return U_SUCCESS(status) && matcher->matches(status) && U_SUCCESS(status);
}

std::optional<Regex::Match> Regex::firstMatch(const QString& text, int from) const
{
    // from may equal the text's length, where a pattern such as $ can still match. A negative from
    // makes find fail, which gives no match.
    if (!m_pattern || from > text.size())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString subject = toIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(subject, status));
    if (U_FAILURE(status) || !matcher->find(from, status) || U_FAILURE(status))
        return std::nullopt;
    return currentMatch(*matcher, text);
}

std::vector<Regex::Match> Regex::allMatches(const QString& text) const
{
    std::vector<Match> matches;
    if (!m_pattern)
        return matches;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString subject = toIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(subject, status));
    if (U_FAILURE(status))
        return matches;
    // Each find resumes after the last match, and ICU steps past an empty one, so the loop ends.
    // An error midway keeps the matches already found.
    while (matcher->find(status) && U_SUCCESS(status))
        matches.push_back(currentMatch(*matcher, text));
    return matches;
}

QString Regex::replaceAll(const QString& text, const std::function<QString(const Match&)>& replacement) const
{
    QString result;
    // End of the last match copied over. With \d+ and "#", "a1b22" matches at 1-2 and 3-5 and
    // becomes "a#b#".
    int copied = 0;
    for (const Match& match : allMatches(text)) {
        result += text.mid(copied, match.start() - copied);
        result += replacement(match);
        copied = match.end();
    }
    result += text.mid(copied);
    return result;
}

QString Regex::replaceAll(const QString& text, const QString& replacement) const
{
    return replaceAll(text, [&replacement](const Match&) { return replacement; });
}

QString Regex::replaceAllTemplate(const QString& text, const QString& templateText) const
{
    if (!m_pattern)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString subject = toIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(subject, status));
    if (U_FAILURE(status))
        return text;
    const icu::UnicodeString replaced = matcher->replaceAll(toIcu(templateText), status);
    return U_FAILURE(status) ? text : fromIcu(replaced);
}

QString Regex::escaped(const QString& text)
{
    // A quoted run ends at the first \E, so one inside the text closes the quote, is matched as
    // \\E, and the quote reopens: a\Eb becomes \Qa\E\\E\Qb\E.
    return QStringLiteral("\\Q") + QString(text).replace(QStringLiteral("\\E"), QStringLiteral("\\E\\\\E\\Q"))
        + QStringLiteral("\\E");
}
