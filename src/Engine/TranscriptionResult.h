#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a speech engine returns for one recording.
struct TranscriptionResult
{
    // May be empty: that ends the dictation as an empty result, not as a failure.
    QString text;
    // Words the engine was unsure of, passed on to the formatter as hints.
    QStringList lowConfidenceWords;
    std::optional<float> sentenceConfidence;

    bool operator==(const TranscriptionResult&) const = default;
};
