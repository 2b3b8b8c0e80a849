#pragma once

#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/UtteranceBreaks.h"
#include "Platform/Speech/UtteranceStream.h"

class WhisperUtteranceDecoder;

// A Whisper decode made while the audio arrives (UtteranceStream), each utterance prompted with the
// text before it. Once it is finished or destroyed, the recognizer's large buffers go back to the
// system until the next decode.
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
    // The open utterance is guessed at after this much quiet.
    static constexpr size_t kGuessPauseSamples = 2 * UtteranceBreaks::kWindowSamples;

    // Throws SpeechEngineError for a language the model lacks.
    WhisperStream(WhisperUtteranceDecoder& recognizer, const QString& language);

    void feed(std::span<const float> samples) override { m_stream.feed(samples); }
    std::span<const TokenTiming> heardSoFar() const override { return m_stream.heardSoFar(); }
    std::vector<TokenTiming> heardTentatively() override { return m_stream.heardTentatively(); }
    Recognition finish() override { return m_stream.finish(); }

private:
    // The recognizer as the stream's decoder, in the stream's language.
    class Decoder final : public UtteranceDecoder
    {
    public:
        Decoder(WhisperUtteranceDecoder& recognizer, const QString& language);
        UtteranceTranscript transcribe(std::span<const float> samples, std::span<const int> previousText) override;
        void releaseMemory() override;
        Recognition recognition(const UtteranceTranscript& transcript) const override;
        void appendTimings(const UtteranceWord& word, std::vector<TokenTiming>& timings) const override;

    private:
        WhisperUtteranceDecoder& m_recognizer;
        QString m_language;
    };

    // NOTE: the decoder before the stream, whose thread uses it.
    Decoder m_decoder;
    UtteranceStream m_stream;
};
