/*
 * Exposes the process-wide SentenceNormalizer through plain C functions. Text calls go through
 * inverse or forward, which hand transform the step to run between UTF-8 decoding and encoding;
 * the result leaves as a malloc'd copy. Custom rules sit in the same shared normalizer, so a rule
 * changed by one caller is changed for the others too. Exceptions stop at this layer and turn into
 * null or 0.
 */
#include "Platform/TextNormalization/TextNormalizationApi.h"

#include "Platform/TextNormalization/Fst/SentenceNormalizer.h"
#include "Platform/TextNormalization/Fst/Utf8.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

using itn::NormalizeOptions;
using itn::SentenceNormalizer;

namespace {

// No exception may cross the C boundary: every failure becomes a null result.
char* transform(const char* text, const std::function<std::u32string(const std::u32string&)>& body)
{
    // Checked first because building a string_view from null is undefined.
    if (!text)
        return nullptr;
    try {
        const auto decoded = itn::decodeUtf8(std::string_view(text));
        if (!decoded)
            return nullptr;
        const std::string result = itn::encodeUtf8(body(*decoded));
        // Must be malloc, since mirvane_tn_free_string releases it with free. The extra byte
        // carries the NUL, so a 3-byte result takes 4 bytes. If the allocation fails, copy stays
        // null and the caller sees an ordinary failure.
        char* copy = static_cast<char*>(std::malloc(result.size() + 1));
        if (copy)
            std::memcpy(copy, result.c_str(), result.size() + 1);
        return copy;
    } catch (...) {
        return nullptr;
    }
}

char* inverse(const char* text, NormalizeOptions options)
{
    return transform(
        text, [&](const std::u32string& input) { return SentenceNormalizer::shared().inverse(input, options); });
}

// A longer code needs a separator after the prefix: "en", "en-US" and "en_GB" pass, while "eng"
// and "EN" do not.
bool isEnglish(const char* language)
{
    if (!language)
        return false;
    const std::string_view code(language);
    return code == "en" || code.rfind("en-", 0) == 0 || code.rfind("en_", 0) == 0;
}

char* forward(const char* text, const char* language, uint32_t maxSpanTokens)
{
    if (!isEnglish(language))
        return nullptr;
    return transform(
        text, [&](const std::u32string& input) { return SentenceNormalizer::shared().forward(input, maxSpanTokens); });
}

} // namespace

extern "C" {

char* mirvane_itn_normalize_sentence(const char* text)
{
    return inverse(text, NormalizeOptions {});
}

char* mirvane_itn_normalize(const char* text)
{
    NormalizeOptions options;
    options.maxSpanTokens = 0;
    return inverse(text, options);
}

char* mirvane_itn_normalize_sentence_with_options(
    const char* text, int concat_compound_numbers, uint32_t max_span_tokens, int disable_bare_second)
{
    NormalizeOptions options;
    options.concatCompoundNumbers = concat_compound_numbers != 0;
    // Here 0 selects the default of 16, so this entry point cannot lift the limit;
    // mirvane_itn_normalize_with_options does so by passing 0 on.
    options.maxSpanTokens = max_span_tokens == 0 ? NormalizeOptions {}.maxSpanTokens : max_span_tokens;
    options.disableBareSecond = disable_bare_second != 0;
    return inverse(text, options);
}

char* mirvane_itn_normalize_with_options(const char* text, int concat_compound_numbers, int disable_bare_second)
{
    NormalizeOptions options;
    options.concatCompoundNumbers = concat_compound_numbers != 0;
    options.maxSpanTokens = 0;
    options.disableBareSecond = disable_bare_second != 0;
    return inverse(text, options);
}

char* mirvane_tn_normalize(const char* text)
{
    return forward(text, "en", 0);
}

char* mirvane_tn_normalize_sentence(const char* text)
{
    return forward(text, "en", 0);
}

// Unlike the inverse variant, 0 is not replaced by a default here and makes the same call as
// mirvane_tn_normalize_sentence.
char* mirvane_tn_normalize_sentence_with_span(const char* text, uint32_t max_span_tokens)
{
    return forward(text, "en", max_span_tokens);
}

char* mirvane_tn_normalize_language(const char* text, const char* language)
{
    return forward(text, language, 0);
}

char* mirvane_tn_normalize_sentence_language(const char* text, const char* language)
{
    return forward(text, language, 0);
}

char* mirvane_tn_normalize_sentence_language_with_span(const char* text, const char* language, uint32_t max_span_tokens)
{
    return forward(text, language, max_span_tokens);
}

int mirvane_itn_add_rule(const char* spoken, const char* written)
{
    if (!spoken || !written)
        return 0;
    try {
        const auto spokenText = itn::decodeUtf8(spoken);
        const auto writtenText = itn::decodeUtf8(written);
        if (!spokenText || !writtenText)
            return 0;
        return SentenceNormalizer::shared().addRule(*spokenText, *writtenText) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int mirvane_itn_remove_rule(const char* spoken)
{
    if (!spoken)
        return 0;
    try {
        const auto spokenText = itn::decodeUtf8(spoken);
        // The && keeps an empty optional from being dereferenced, so an undecodable phrase answers
        // 0 just like one without a rule.
        return spokenText && SentenceNormalizer::shared().removeRule(*spokenText) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void mirvane_itn_clear_rules(void)
{
    try {
        SentenceNormalizer::shared().clearRules();
    } catch (...) {
    }
}

uint32_t mirvane_itn_rule_count(void)
{
    try {
        return uint32_t(SentenceNormalizer::shared().ruleCount());
    } catch (...) {
        return 0;
    }
}

const char* mirvane_tn_version(void)
{
    // A literal with static storage: free must not see it, as malloc never returned it.
    return "mirvane-tn 1.0 (en)";
}

void mirvane_tn_free_string(char* text)
{
    // free accepts null, so the result of a failed call may be passed too.
    std::free(text);
}

} // extern "C"
