/*
 * Carries Qt strings through the normalization library's C functions and back. Text operations run
 * through call or callWithLanguage: cString converts the arguments, the C function runs, and adopt
 * turns its result into a QString and releases it. The rule functions convert their arguments the
 * same way but return no text. No state is held here.
 */
#include "Platform/TextNormalization/TextProcessing.h"

#include "Platform/TextNormalization/TextNormalizationApi.h"

#include <functional>
#include <optional>

namespace TextProcessing {

namespace {

// Lone surrogates cannot become UTF-8, and a C string ends at its first NUL; such a text is
// never handed to the library, which would see only part of it.
std::optional<QByteArray> cString(const QString& text)
{
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text.at(k);
        if (c.isNull())
            return std::nullopt;
        // A valid pair is stepped over whole: for D83D DE00 this ++k and the loop's own move past
        // both units. A surrogate that reaches the check below is therefore a lone one.
        if (c.isHighSurrogate() && k + 1 < text.size() && text.at(k + 1).isLowSurrogate()) {
            ++k;
            continue;
        }
        if (c.isSurrogate())
            return std::nullopt;
    }
    // An empty text still gives an engaged optional, and constData() of an empty array points at a
    // NUL, so the library receives "" and not null.
    return text.toUtf8();
}

// Takes ownership of result. The copy has to be made before the release, because fromUtf8 reads
// the library's buffer.
QString adopt(const QString& input, char* result)
{
    if (!result)
        return input;
    const QString copy = QString::fromUtf8(result);
    mirvane_tn_free_string(result);
    return copy;
}

QString call(const QString& text, const std::function<char*(const char*)>& operation)
{
    const auto bytes = cString(text);
    if (!bytes)
        return text;
    // bytes stays alive until the operation returns, which keeps the pointer from constData()
    // valid during the call.
    return adopt(text, operation(bytes->constData()));
}

// An unconvertible language also returns the text as it was. A convertible but unknown code gets
// there by another way: the library answers null and adopt falls back to the input.
QString callWithLanguage(
    const QString& text, const QString& language, const std::function<char*(const char*, const char*)>& operation)
{
    const auto bytes = cString(text);
    const auto code = cString(language);
    if (!bytes || !code)
        return text;
    return adopt(text, operation(bytes->constData(), code->constData()));
}

} // namespace

QString normalizeSentence(const QString& text)
{
    return call(text, mirvane_itn_normalize_sentence);
}

QString normalize(const QString& text)
{
    return call(text, mirvane_itn_normalize);
}

// A maxSpanTokens of 0 means the library's default of 16 here, not an unlimited span.
QString normalizeSentence(
    const QString& text, bool concatCompoundNumbers, uint32_t maxSpanTokens, bool disableBareSecond)
{
    return call(text, [&](const char* input) {
        return mirvane_itn_normalize_sentence_with_options(
            input, concatCompoundNumbers, maxSpanTokens, disableBareSecond);
    });
}

QString normalize(const QString& text, bool concatCompoundNumbers, bool disableBareSecond)
{
    return call(text, [&](const char* input) {
        return mirvane_itn_normalize_with_options(input, concatCompoundNumbers, disableBareSecond);
    });
}

QString tnNormalize(const QString& text)
{
    return call(text, mirvane_tn_normalize);
}

QString tnNormalizeSentence(const QString& text)
{
    return call(text, mirvane_tn_normalize_sentence);
}

QString tnNormalizeSentence(const QString& text, uint32_t maxSpanTokens)
{
    return call(text, [&](const char* input) { return mirvane_tn_normalize_sentence_with_span(input, maxSpanTokens); });
}

QString tnNormalize(const QString& text, const QString& language)
{
    return callWithLanguage(text, language, mirvane_tn_normalize_language);
}

QString tnNormalizeSentence(const QString& text, const QString& language)
{
    return callWithLanguage(text, language, mirvane_tn_normalize_sentence_language);
}

QString tnNormalizeSentence(const QString& text, const QString& language, uint32_t maxSpanTokens)
{
    return callWithLanguage(text, language, [&](const char* input, const char* code) {
        return mirvane_tn_normalize_sentence_language_with_span(input, code, maxSpanTokens);
    });
}

// Nothing is reported back, whether a string could not be converted or the library refused the
// rule. The count is no proof either, since replacing an existing phrase leaves it unchanged.
void addRule(const QString& spoken, const QString& written)
{
    const auto spokenBytes = cString(spoken);
    const auto writtenBytes = cString(written);
    if (spokenBytes && writtenBytes)
        mirvane_itn_add_rule(spokenBytes->constData(), writtenBytes->constData());
}

// False covers both a phrase that cannot be converted and one that has no rule.
bool removeRule(const QString& spoken)
{
    const auto bytes = cString(spoken);
    return bytes && mirvane_itn_remove_rule(bytes->constData()) != 0;
}

void clearRules()
{
    mirvane_itn_clear_rules();
}

int ruleCount()
{
    return int(mirvane_itn_rule_count());
}

QString version()
{
    const char* text = mirvane_tn_version();
    // Copied without adopt, because this text belongs to the library and must not be released.
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown");
}

} // namespace TextProcessing
