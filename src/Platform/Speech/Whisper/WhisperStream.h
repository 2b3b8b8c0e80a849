#pragma once

#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/UtteranceBreaks.h"
#include "Platform/Speech/Whisper/WhisperTranscript.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

class WhisperRecognizer;

// A Whisper decode made while the audio arrives: the audio is cut at pauses into utterances, and
// each is decoded on the stream's own thread as soon as it ends, with the text before it as its
// prompt, so that the finish decodes only the last. The words of an utterance are timed from the
// stream's first sample; about a cut, a word comes from the utterance that holds its middle on
// its side of the audio both heard. Destroying the stream stops its decode at the next decoder
// step.
class WhisperStream final : public RecognitionStream
{
public:
    // Cut rules for Whisper: a pause ends an utterance once it has this much audio (shorter ones
    // lose the context Whisper needs and cost a whole window's encode each)...
    static constexpr size_t kShortestSamples = 64000;
    // The audio goes to the breaks in pieces of 1 s: a cut without a pause falls in the quietest
    // tenth of a second of the piece that made the utterance too long...
    static constexpr size_t kPieceSamples = 16000;
    // ...which is before it outgrows one 30 s window, with that piece and the audio before it
    // that it heard again.
    static constexpr size_t kLongestSamples = 480000 - kPieceSamples - UtteranceBreaks::kOverlapSamples;

    // Throws SpeechEngineError for a language the model lacks.
    WhisperStream(WhisperRecognizer& recognizer, const QString& language);
    ~WhisperStream() override;
    WhisperStream(const WhisperStream&) = delete;
    WhisperStream& operator=(const WhisperStream&) = delete;

    // Throws the error of an utterance's decode that failed.
    void feed(std::span<const float> samples) override;
    // The words of the utterances decoded so far.
    std::span<const TokenTiming> heardSoFar() const override { return m_heard; }
    Recognition finish() override;

private:
    struct Utterance
    {
        std::vector<float> samples;
        // Where its first sample lies in the stream, in seconds.
        double offset = 0.0;
        // Its words are those whose middle lies from `from` to before `until` (stream seconds).
        double from = 0.0;
        double until = 0.0;
    };

    void cutUtterance(size_t end, size_t nextStart, double until);
    void decodeUtterances(std::stop_token stop);
    void takeWords(const WhisperTranscript& transcript, const Utterance& utterance);
    void rethrowFailure();

    WhisperRecognizer& m_recognizer;
    QString m_language;
    UtteranceBreaks m_breaks {UtteranceBreaks::Lengths {kShortestSamples, kLongestSamples}};
    // Everything fed; the samples not yet handed to the breaks, as 16-bit.
    std::vector<float> m_samples;
    std::vector<int16_t> m_piece;
    size_t m_utteranceStart = 0;
    double m_wordsFrom = 0.0;
    std::vector<TokenTiming> m_heard;
    size_t m_heardWords = 0;

    // The utterances still to decode, what those decoded gave, and a decode's failure.
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<Utterance> m_queue;
    bool m_closed = false;
    WhisperTranscript m_transcript;
    std::exception_ptr m_failure;

    // NOTE: last, so that its thread is stopped before anything it uses goes away.
    std::jthread m_worker;
};
