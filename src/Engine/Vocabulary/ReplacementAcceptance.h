#pragma once

#include "Engine/Transcription/ConfidenceWord.h"
#include "Engine/Vocabulary/RescoringProposal.h"
#include "Engine/Vocabulary/VocabularyTerm.h"

#include <QList>
#include <optional>

class TermTokenizer;

// Whether a rescorer proposal may replace its span: weighed by spelling and sound, by how sure
// the recognizer was of the words it would overwrite, and by the acoustic gain once the
// rescorer's bias towards vocabulary terms is taken off. Pure; logs one line for most
// decisions, naming lengths only, never the words.
namespace ReplacementAcceptance {

struct SpanConfidence
{
    int low = 0;
    int confident = 0;

    bool operator==(const SpanConfidence&) const = default;
};

bool isAcceptableReplacement(const RescoringProposal& proposal, const QList<VocabularyTerm>& vocabulary,
    const TermTokenizer& tokenizer, float baseWeight, const QList<ConfidenceWord>& words);

// How many span words are among the utterance's low-confidence words (repeats counted).
SpanConfidence spanConfidence(const QString& span, const QList<ConfidenceWord>& words);
// Whether the span holds the whole term as a run of words, plus more words.
bool spanStrictlyContainsTerm(const QString& span, const QString& term);
// The first term whose squished text equals the squished replacement.
std::optional<VocabularyTerm> term(const QString& replacement, const QList<VocabularyTerm>& vocabulary);
bool explicitlyMatchesAlias(const QString& span, const VocabularyTerm& term);
// The replacement score without the length-dependent context bias; minus infinity without one.
float unbiasedReplacementScore(
    std::optional<float> boostedScore, const VocabularyTerm& term, const TermTokenizer& tokenizer, float baseWeight);

} // namespace ReplacementAcceptance
