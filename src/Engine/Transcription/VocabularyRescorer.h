#pragma once

#include "Engine/Transcription/AlignmentMemo.h"
#include "Engine/Transcription/SpanSimilarityMemo.h"
#include "Engine/Vocabulary/RescoringProposal.h"
#include "Engine/Vocabulary/VocabularyTerm.h"
#include "Platform/Speech/Ctc/CtcKeywordSpotter.h"
#include "Platform/Speech/TermAcoustics.h"

#include <QList>

#include <memory>
#include <span>
#include <vector>

class TermTokenizer;

// The custom words prepared for rescoring, with the limits the rescorer works within.
struct VocabularyContext
{
    QList<VocabularyTerm> terms;
    // Weight of spelling similarity against acoustic gain in the combined confidence.
    float alpha = 0.5f;
    // The lowest acoustic score difference (term minus original) a proposal may have; at token
    // level also the lowest score at which a term counts as heard over a stretch of the frames.
    float minimumCtcScore = -18.0f;
    double minimumSimilarity = 0.4;
    float minimumCombinedConfidence = 0.5f;
    // Terms whose squished text is shorter are never proposed.
    int minimumTermLength = 3;
};

// What the rescorer made of one span.
struct RescoringResult
{
    RescoringProposal proposal;
    bool shouldReplace = false;
    QString reason;
};

struct RescoringOutput
{
    // The transcript with every recommended replacement.
    QString text;
    // In the order of the spans in the transcript.
    std::vector<RescoringResult> results;
    bool wasModified = false;
};

// Proposes custom words for spans of a transcript. A span is a candidate when its spelling is
// close enough to a term or one of its aliases, or when keyphrase spotting heard the term over
// it; each candidate's audio is scored once with the words as transcribed and once with the
// term, and the term's score gets the context bias that grows with its length in tokens. Scores
// come from aligning the audio (PocketSphinx) or, at token level, from a CTC network's
// log-probabilities of the whole recording.
class VocabularyRescorer
{
public:
    // The context's terms must already be known to `acoustics` (TermAcoustics::addTerm). A
    // rescorer that rescores only at token level has no acoustics.
    VocabularyRescorer(std::shared_ptr<TermAcoustics> acoustics, VocabularyContext context);

    const VocabularyContext& context() const { return m_context; }
    // The context's terms as a CTC keyword spotter looks for them: by their CTC token ids.
    std::vector<CtcKeyword> keywords() const;

    // `samples` are what the transcript was decoded from, and the token timings' times count
    // from their first sample. Alignments come from `memo` and spelling similarities from
    // `similarities` when they hold them. Up to `alignmentsAtOnce` alignments run at a time, each
    // on a decoder of its own (the acoustics have two); the output is the same. Throws
    // SpeechEngineError.
    RescoringOutput rescore(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
        std::span<const float> samples, const std::vector<KeyphraseSpot>& spots, float weight, double margin,
        double minimumSimilarity, AlignmentMemo* memo = nullptr, SpanSimilarityMemo* similarities = nullptr,
        int alignmentsAtOnce = 1) const;
    // `rescore` over a CTC network's log-probabilities of what the transcript was decoded from:
    // a span scores the best path of its pieces (`tokenizer`, with word boundaries) over the
    // frames of its words' timings widened by `margin`, and the terms' CTC token ids detected in
    // the frames make candidates too.
    RescoringOutput rescoreTokenLevel(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
        const CtcLogProbs& logProbs, const TermTokenizer& tokenizer, float weight, double margin,
        double minimumSimilarity) const;
    // Makes in `memo` (and `similarities`) the alignments that `rescore` will ask for the spans of the words heard so
    // far, before the rest of the recording has come: `samples` and the token timings are the
    // start of what `rescore` gets, the timings' words final or as heard for now (an alignment
    // of words that later change is just never asked for). Only spans ending at word `fromWord`
    // or later are looked at, and only those whose audio is all there; `spots` are what the
    // spotting found so far. Throws SpeechEngineError.
    void alignAhead(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
        std::span<const float> samples, const std::vector<KeyphraseSpot>& spots, int fromWord, double margin,
        double minimumSimilarity, AlignmentMemo& memo, SpanSimilarityMemo& similarities) const;

    // At most this many candidates are aligned per pass, the closest spellings first, so that a
    // long dictionary does not make a long pass.
    static constexpr int kMaximumCandidates = 24;

private:
    struct Spellings;
    // One candidate's two readings over its slice.
    struct SpanAlignment
    {
        double start = 0;
        double end = 0;
        QString words;
        QString term;
    };

    // Puts in `memo` the alignments of `spans`, `alignmentsAtOnce` at a time. Throws
    // SpeechEngineError.
    void alignAll(std::span<const float> samples, const std::vector<SpanAlignment>& spans, int alignmentsAtOnce,
        AlignmentMemo& memo) const;

    std::shared_ptr<TermAcoustics> m_acoustics;
    VocabularyContext m_context;
    // Of the context's terms, by place.
    std::shared_ptr<const Spellings> m_spellings;
};
