#pragma once

#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperDecodingOptions.h"
#include "Platform/Speech/Whisper/WhisperLogitRules.h"
#include "Platform/Speech/Whisper/WhisperTranscript.h"
#include "Platform/Speech/Whisper/WhisperUtteranceDecoder.h"

#include <memory>
#include <mutex>

class WhisperModel;
class WhisperSession;
class WhisperTokenizer;

// A loaded Whisper model behind the recognizer interface: one decode at a time over one session,
// a recording of any length in 30 s windows, word timings from the alignment heads and token
// probabilities as confidences.
class WhisperRecognizer final : public SpeechRecognizer, public WhisperUtteranceDecoder
{
public:
    WhisperRecognizer(std::shared_ptr<const WhisperModel> model, std::shared_ptr<const WhisperTokenizer> tokenizer,
        WhisperDecodingOptions options);
    ~WhisperRecognizer() override;

    // Throws SpeechEngineError for a language the model lacks (an English-only model knows only
    // "en"), CancelledError when the current task is cancelled.
    Recognition decode(std::span<const float> samples, const QString& language) override;
    QString engineName() const override { return QStringLiteral("whisper"); }
    // A WhisperStream: the utterances are decoded while the audio arrives.
    std::unique_ptr<RecognitionStream> startStream(const QString& language) override;
    // The decode behind `decode`, with what each window's decode made of it. The first window's
    // prompt is the custom-word glossary, then the newest `previousText` (text tokens) that fits.
    // A recording quieter than the options' silence level gives an empty transcript without a
    // decode; text that is made up (WhisperHallucination) on little speech energy is dropped. Digital
    // silence before the first sound (the transcriber's lead-in) is not decoded; times still count
    // from the first sample.
    WhisperTranscript transcribe(
        std::span<const float> samples, const QString& language, std::span<const int> previousText = {}) override;
    // Hands the pages of the session's large buffers back to the system, between dictations: a
    // decode that follows touches them again. `decode` ends with it; a stream, when it is done.
    void releaseMemory() override;
    // What `decode` returns for a transcript.
    Recognition recognition(const WhisperTranscript& transcript) const override;
    static TokenTiming timingOf(const WhisperWord& word);

    // What every decode of the model suppresses: config.json's lists, the steering tokens always.
    static WhisperLogitRules::Settings logitRules(const WhisperModel& model, const WhisperTokenizer& tokenizer);

    // <|startoftranscript|>, then for a multilingual model the language and <|transcribe|>.
    std::vector<int> startSequence(const QString& language) const override;

    // Primes every decode with a glossary of the terms, as much of it as the prompt holds.
    void setVocabularyPrompt(const QStringList& terms) override;
    // The glossary's text tokens (none without custom words), to go behind <|startofprev|>.
    std::vector<int> vocabularyPrompt() const;

private:
    std::shared_ptr<const WhisperModel> m_model;
    std::shared_ptr<const WhisperTokenizer> m_tokenizer;
    WhisperDecodingOptions m_options;
    WhisperLogitRules m_rules;
    std::vector<std::pair<int, int>> m_alignmentHeads;
    std::mutex m_mutex;
    std::unique_ptr<WhisperSession> m_session;
    // Apart from the decode's lock, so that a new prompt never waits for a decode.
    mutable std::mutex m_promptMutex;
    // The terms it was built from, so that handing the same ones again builds nothing.
    QStringList m_promptTerms;
    std::vector<int> m_vocabularyPrompt;
};
