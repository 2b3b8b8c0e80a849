#pragma once

#include "Engine/Transcriber.h"
#include "Engine/Transcription/ConfidenceWord.h"
#include "Engine/Transcription/TranscriptBooster.h"
#include "Engine/Transcription/TranscriptRechecker.h"
#include "Platform/Foundation/RuntimeSettings.h"
#include "Platform/Speech/SpeechEngine.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class CustomVocabularyStore;
class ModelDownloads;
class TaskScope;
class UserDefaults;

// The primary recognizer: one decode of the recording behind 0.4 s of silence (made while the
// recording is, when the recorder tells it about it) primed with the custom words the booster
// heard in it (GlossaryGate), confidence words from the engine's token timings, the custom-word booster, the second
// ear, and the hints (the low-confidence words that survived both) for the formatter. The model loads once.
class ParakeetTranscriber final : public Transcriber
{
public:
    enum class Version {
        v2,
        v3,
    };

    // The texts of one pass; the evaluation command scores all three.
    struct Stages
    {
        QString raw;
        // Equal to raw when the booster was skipped.
        QString boosted;
        // After the second ear; not trimmed.
        QString finalText;
        QStringList lowConfidenceWords;
        // Absent only for empty input.
        std::optional<float> sentenceConfidence;
        std::vector<ConfidenceWord> words;

        bool operator==(const Stages&) const = default;
    };

    // Loads nothing. Without a booster or a second ear those stages hand the text on unchanged.
    // `settings` give the model version and the low-confidence threshold. A Parakeet model that
    // is not here comes from `downloads` (when given) while Whisper stands in, and the next
    // dictation after it landed runs on it.
    ParakeetTranscriber(SpeechEngine& engine, CustomVocabularyStore& store, TaskScope& tasks,
        std::unique_ptr<TranscriptBooster> booster = nullptr, std::unique_ptr<TranscriptRechecker> secondEar = nullptr,
        const RuntimeSettings& settings = {}, ModelDownloads* downloads = nullptr);
    // With the engine's booster and second ear; the second ear's model too comes from
    // `downloads` when it is not here.
    ParakeetTranscriber(SpeechEngine& engine, CustomVocabularyStore& store, UserDefaults& defaults, TaskScope& tasks,
        const RuntimeSettings& settings, ModelDownloads* downloads = nullptr);
    ~ParakeetTranscriber() override;
    ParakeetTranscriber(const ParakeetTranscriber&) = delete;
    ParakeetTranscriber& operator=(const ParakeetTranscriber&) = delete;

    // Blocking, on a worker. Throws the load's or the decode's error.
    Stages transcribeStages(const AudioSamples& samples, double sampleRate);

    QString transcribe(const AudioSamples& samples, double sampleRate) override;
    TranscriptionResult transcribeHinted(const AudioSamples& samples, double sampleRate) override;
    void prewarm() override;
    void warmUpPrimary() override;
    bool isWarm() const override;
    // Decodes each recording while it is made (once the model has loaded), so that a call with
    // the finished recording only completes its last moments: what the recognizer's stream
    // gives, which is a decode of the whole or of its utterances one by one.
    std::weak_ptr<RecordingListener> recordingListener() override;

    // MIRVANE_PARAKEET_VERSION's text: "v3" in any letter case is version 3; anything else, or
    // nothing, version 2.
    static Version modelVersion(const std::optional<QString>& text);
    static QString toString(Version version);
    // The Parakeet model of that version, which runs when the engine has it installed.
    static QString parakeetModelName(Version version);
    // The Whisper model that stands in for that version when its Parakeet model is not installed
    // (or can't run): version 2 runs on Whisper base and version 3 on Whisper small, the largest
    // that keeps a dictation's wait short on two cores (or the largest installed when it is not).
    static QString modelName(Version version);

    // Words from token timings: a token whose text starts with a space begins a word, any other
    // extends the word before it (its confidence the lowest of its tokens).
    static std::vector<ConfidenceWord> confidenceWords(
        const std::vector<TokenTiming>& tokens, float lowThreshold = ConfidenceWord::standardLowThreshold);
    // The low-confidence words still in the final text, edge punctuation trimmed, without
    // common words, each once.
    static QStringList survivingLowConfidenceWords(const std::vector<ConfidenceWord>& words, const QString& finalText);

private:
    struct Shared;

    std::shared_ptr<Shared> m_shared;
};
