#pragma once

#include <QString>
#include <optional>

// The vocabulary rescorer's proposal to turn a span of the transcript into a custom word.
struct RescoringProposal
{
    // One or more words, as written in the transcript.
    QString originalSpan;
    // The span's CTC score for the words as transcribed.
    float originalScore = 0;
    // The vocabulary term's text; absent when the rescorer has nothing to offer.
    std::optional<QString> replacement;
    // The term's CTC score over the same audio, context bias included.
    std::optional<float> replacementScore;
};
