#pragma once

#include <QString>

#include <cstdint>

// The binding over the text-normalization library's C interface. Every operation is
// synchronous, callable from any thread, and answers any failure (a string that cannot be
// passed, a null result) with the input unchanged, so callers that must notice lost content
// check the output themselves.
namespace TextProcessing {

// Inverse normalization (spoken → written) of a sentence, or of a short text.
QString normalizeSentence(const QString& text);
QString normalize(const QString& text);
QString normalizeSentence(
    const QString& text, bool concatCompoundNumbers, uint32_t maxSpanTokens, bool disableBareSecond);
QString normalize(const QString& text, bool concatCompoundNumbers, bool disableBareSecond);

// Forward normalization (written → spoken).
QString tnNormalize(const QString& text);
QString tnNormalizeSentence(const QString& text);
QString tnNormalizeSentence(const QString& text, uint32_t maxSpanTokens);
QString tnNormalize(const QString& text, const QString& language);
QString tnNormalizeSentence(const QString& text, const QString& language);
QString tnNormalizeSentence(const QString& text, const QString& language, uint32_t maxSpanTokens);

// Custom rules live in the library for the whole process and are shared by all callers.
void addRule(const QString& spoken, const QString& written);
bool removeRule(const QString& spoken);
void clearRules();
int ruleCount();
QString version();

} // namespace TextProcessing
