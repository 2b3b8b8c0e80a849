#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <vector>

// Where the engine may run a model. PocketSphinx runs on the CPU whatever is chosen; the choice
// is accepted and logged so that callers keep one configuration for every engine.
enum class ComputeUnits {
    cpuOnly,
    cpuAndGpu,
    cpuAndNeuralEngine,
    all,
};

QString toString(ComputeUnits units);

// One recognized token with its place in the audio. The PocketSphinx engine gives one token per
// word; its text starts with a space, the mark of a new word.
struct TokenTiming
{
    QString token;
    // The word's entry in the model's pronunciation dictionary (-1 when it has none).
    int tokenId = -1;
    // Seconds from the first sample handed to the decoder.
    double startTime = 0.0;
    double endTime = 0.0;
    // 0…1.
    float confidence = 0.0f;

    bool operator==(const TokenTiming&) const = default;
};

// What one decode returns.
struct Recognition
{
    QString text;
    // 0…1.
    float confidence = 0.0f;
    std::optional<std::vector<TokenTiming>> tokenTimings;
};

class SpeechEngineError : public MirvaneError
{
public:
    using MirvaneError::MirvaneError;
};

// One decode fed as its audio arrives: what `finish` returns is what `decode` returns for all the
// samples fed, in the order fed, or (for an engine that decodes utterance by utterance, as
// Whisper's does) the utterances' decodes joined. Feeds and the finish come from one thread at a
// time. Destroying an unfinished stream drops its decode and frees the decoder.
class RecognitionStream
{
public:
    virtual ~RecognitionStream() = default;

    // Throws SpeechEngineError when the engine fails.
    virtual void feed(std::span<const float> samples) = 0;
    // The words of what was fed that the decode has settled for good, with the times that
    // `finish` gives them (their texts still uncased and unpunctuated). Valid until the next feed
    // or the finish. None by default.
    virtual std::span<const TokenTiming> heardSoFar() const { return {}; }
    // The words after those, of the audio not yet settled, as the decode sees them now: they may
    // still change. None by default.
    virtual std::vector<TokenTiming> heardTentatively() { return {}; }
    // Both of the above, the settled words first.
    std::vector<TokenTiming> heardWithTentative();
    // Called once, after the last feed. Throws SpeechEngineError.
    virtual Recognition finish() = 0;
};

// A loaded model ready to decode. Decodes are serialized inside; each starts from a fresh
// decoder state, so one decode never sees another's audio.
class SpeechRecognizer
{
public:
    virtual ~SpeechRecognizer() = default;

    // A decode that takes its audio in pieces. An open stream holds the recognizer's decoder:
    // other decodes and streams wait until it is finished or destroyed. By default the samples
    // are kept and decoded at the finish. Throws SpeechEngineError for an unknown language.
    virtual std::unique_ptr<RecognitionStream> startStream(const QString& language);

    // Decodes 16 kHz mono samples in one call. Stops between chunks of 0.1 s of audio
    // when the current task is cancelled (throws CancelledError); throws SpeechEngineError when
    // the engine fails. `language` is a two-letter code; the shipped model knows only "en".
    virtual Recognition decode(std::span<const float> samples, const QString& language) = 0;

    // The engine that decodes, as log lines name it: "whisper", "pocketsphinx".
    virtual QString engineName() const = 0;

    // The user's custom words (the newest last), for the decodes and streams that start from now
    // on to write as spelled. An engine that takes no prompt ignores them (the default).
    virtual void setVocabularyPrompt(const QStringList& terms) { (void)terms; }
};

// The speech engine: its own model cache, and recognizers over the models in it. Model names
// ("parakeet-tdt-0.6b-v2", the Whisper model names) select engine profiles (SpeechProfile).
class SpeechEngine
{
public:
    virtual ~SpeechEngine() = default;

    // The folder of the engine's own model cache: $XDG_DATA_HOME/mirvane/speech-engine/Models.
    // Not created here: a download creates it.
    static QString cacheRoot();

    // Makes sure the model that `modelName` needs is in `downloadBase` (the engine's cache when
    // empty) and returns its folder. A model already there is used as it is; only a missing one
    // is fetched from the engine's source, through a staging folder so that a half-copied
    // model never appears under its final name. Throws SpeechEngineError for an unknown name
    // or a failed fetch.
    virtual QString downloadModel(const QString& modelName, const QString& downloadBase = {}) = 0;

    // Loads the model in `modelFolder` with the profile of `modelName`. Throws
    // SpeechEngineError when the folder does not hold a usable model.
    virtual std::shared_ptr<SpeechRecognizer> loadRecognizer(
        const QString& modelFolder, const QString& modelName, ComputeUnits units)
        = 0;

    // The names of the neural models whose weights are in `downloadBase` or the engine's cache,
    // the largest first. None by default.
    virtual QStringList installedModels(const QString& downloadBase = {}) const;
};
