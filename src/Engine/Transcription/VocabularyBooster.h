#pragma once

#include "Engine/Transcription/BoosterAcoustics.h"
#include "Engine/Transcription/TranscriptBooster.h"
#include "Engine/Transcription/VocabularyRescorer.h"

#include <functional>
#include <memory>

class CustomVocabularyStore;
class SpeechEngine;
class TaskScope;
struct CustomWord;

// Puts the user's custom words where the transcript misheard them: the engine spots the terms
// and scores candidate spans both ways, the acceptance rules weigh each proposal, and only
// what passes is applied. The model loads once, in the background, and only when there are
// custom words; until then, and whenever anything fails, the transcript comes back unchanged.
// Passes run one after another, in the order the boosts started.
class VocabularyBooster final : public TranscriptBooster
{
public:
    using Loader = std::function<BoosterAcoustics()>;

    // Loads nothing. `loadModels` runs on a worker and may throw.
    VocabularyBooster(CustomVocabularyStore& store, TaskScope& tasks, Loader loadModels);
    ~VocabularyBooster() override;
    Q_DISABLE_COPY(VocabularyBooster)

    // Loads the Parakeet CTC model of the engine's cache (its folder "parakeet-tdt_ctc-110m"); where
    // it is missing or unusable, fetches PocketSphinx's model into the cache and loads its aligner.
    static Loader engineLoader(SpeechEngine& engine);

    void prewarm() override;
    // Blocking: starts the load when there are custom words and waits until it has ended.
    void warmUpFully();
    QString boost(const QString& transcript, const std::vector<TokenTiming>& tokenTimings, const AudioSamples& samples,
        const std::vector<ConfidenceWord>& words) override;
    // Spots the terms as the recording arrives, on the aligner's decoder, and aligns the spans of
    // the words heard for good ahead; null without custom words or before the model has loaded.
    std::unique_ptr<Listening> listen() override;
    // The boost with what the listening found when it listened for today's custom words: its
    // spots when it heard to the end, and its alignments; otherwise the plain boost.
    QString boostHeard(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
        const AudioSamples& samples, const std::vector<ConfidenceWord>& words, Listening& listening) override;

    // The terms for the rescorer: trimmed spellings the engine can tokenize, a multi-word
    // spelling with its spaceless form as an extra alias.
    static QList<VocabularyTerm> terms(const QList<CustomWord>& words, const BoosterAcoustics& acoustics);
    // Applies results by literal search: a span found exactly once is replaced, one found more
    // often is skipped with a log line, one no longer there is left.
    static QString applying(const std::vector<RescoringResult>& results, const QString& text);

private:
    struct State;
    class Heard;

    static QStringList termTexts(const VocabularyRescorer& rescorer);
    QString boostSpotted(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
        const AudioSamples& samples, const std::vector<ConfidenceWord>& words,
        const std::optional<std::vector<KeyphraseSpot>>& heardSpots, const std::shared_ptr<AlignmentMemo>& memo,
        std::shared_ptr<SpanSimilarityMemo> similarities, const std::shared_ptr<VocabularyRescorer>& heardBuild);

    std::shared_ptr<State> m_state;
};
