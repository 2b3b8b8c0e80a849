#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The end of an utterance within a piece of the stream: the next utterance begins at `at`, having
// heard first the `lead` samples before it again.
struct UtteranceCut
{
    size_t at = 0;
    size_t lead = 0;
};

// Where a stream of speech is cut into utterances, so that what the decoder still has to do when
// the audio ends is the last utterance's, not the whole recording's. An utterance ends after a
// pause once it is long enough; one that goes on without a pause ends in the quietest window of
// the piece that makes it too long (with pieces of one window, in that window). The cuts depend on
// the audio alone, so that a stream fed in any pieces and a whole decode cut the same places.
class UtteranceBreaks
{
public:
    // Loudness is judged over windows of this many samples, counted from the stream's start.
    static constexpr size_t kWindowSamples = 1600;
    // A pause: this many samples of windows below -40 dBFS (RMS).
    static constexpr size_t kPauseSamples = 4800;
    static constexpr double kPauseLevel = 327.0;
    // By default no utterance ends at a pause before it is this long...
    static constexpr size_t kShortestSamples = 32000;
    // ...and none goes on past this without a cut.
    static constexpr size_t kLongestSamples = 96000;
    // After a pause the next utterance hears its last part again, so that it begins in quiet.
    static constexpr size_t kPauseLeadSamples = 2400;
    // After a cut without a pause the next utterance hears this much again: the words about the
    // cut are taken from whichever utterance heard them whole.
    static constexpr size_t kOverlapSamples = 16000;

    // How long an utterance must be before a pause ends it, and how long it may grow without one.
    struct Lengths
    {
        size_t shortest = kShortestSamples;
        size_t longest = kLongestSamples;
    };

    UtteranceBreaks() = default;
    explicit UtteranceBreaks(Lengths lengths)
        : m_lengths(lengths)
    {
    }

    // The stream's next piece (pieces of one size, so that windows fall the same way in every
    // decode). Gives where within `piece` the current utterance ends, if it ends there.
    std::optional<UtteranceCut> next(std::span<const int16_t> piece);

private:
    Lengths m_lengths;
    size_t m_utteranceSamples = 0;
    size_t m_quietSamples = 0;
};
