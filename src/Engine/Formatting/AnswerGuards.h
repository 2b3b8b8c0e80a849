#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The checks every language-model answer passes before it may replace a transcript.
namespace AnswerGuards {

enum class OffTask {
    // The answer has more than twice the input's words plus 8.
    addedContent,
    // More than 35 % of the answer's words (of more than 5) are not in the input.
    offTranscript,
    // The answer repeats the whole input and adds to it (a before/after pair).
    beforeAfterDiff,
};

// Drops a reasoning block and one pair of enclosing double quotation marks, trimmed.
QString sanitize(const QString& answer);
// The lower-cased text cut at every character that is neither a letter nor a number.
QStringList words(const QString& text);
// The first test the answer fails, in the order above; absent when it stays on the transcript.
std::optional<OffTask> offTaskReason(const QString& input, const QString& output);
bool offTask(const QString& input, const QString& output);

} // namespace AnswerGuards
