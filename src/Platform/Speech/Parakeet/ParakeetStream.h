#pragma once

#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/UtteranceBreaks.h"
#include "Platform/Speech/UtteranceStream.h"

// A Parakeet decode made while the audio arrives (UtteranceStream): each utterance is decoded from
// a fresh decoder state, exactly as a whole decode of its audio alone, as soon as it ends.
class ParakeetStream final : public RecognitionStream
{
public:
    // Cut rules for Parakeet, which needs no window of a fixed size: an utterance costs its audio's
    // encode plus the model's weights read once, about as much as 2.5 s of audio on two cores, so a
    // pause ends an utterance once it has this much audio (shorter ones pay that read more often
    // than they save, and give the model less of the sentence)...
    static constexpr size_t kShortestSamples = 32000;
    // ...and the audio goes to the breaks in pieces of half a second, so that a cut without a pause
    // falls in the quietest tenth of the half second that made the utterance too long...
    static constexpr size_t kPieceSamples = 8000;
    // ...which is this long: what is left to decode at a release in the middle of speech is at most
    // this, with the piece and the second heard again.
    static constexpr size_t kLongestSamples = 64000;
    // The open utterance is guessed at after this much quiet.
    static constexpr size_t kGuessPauseSamples = 2 * UtteranceBreaks::kWindowSamples;

    static UtteranceStream::Rules rules();

    explicit ParakeetStream(UtteranceDecoder& decoder);

    void feed(std::span<const float> samples) override { m_stream.feed(samples); }
    std::span<const TokenTiming> heardSoFar() const override { return m_stream.heardSoFar(); }
    std::vector<TokenTiming> heardTentatively() override { return m_stream.heardTentatively(); }
    Recognition finish() override { return m_stream.finish(); }

private:
    UtteranceStream m_stream;
};
