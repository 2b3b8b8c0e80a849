#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Where a stream of speech is cut into utterances, so that what the decoder still has to do when
// the audio ends is the last utterance's, not the whole recording's. An utterance ends after a
// pause once it is long enough; one that goes on without a pause ends at the quietest moment of
// the audio once it is too long. The cuts depend on the audio alone, so that a stream fed in any
// pieces and a whole decode cut the same places.
class UtteranceBreaks
{
public:
    // Loudness is judged over windows of this many samples, counted from the stream's start.
    static constexpr size_t kWindowSamples = 1600;
    // A pause: this many samples of windows below -40 dBFS (RMS).
    static constexpr size_t kPauseSamples = 4800;
    static constexpr double kPauseLevel = 327.0;
    // No utterance ends at a pause before it is this long...
    static constexpr size_t kShortestSamples = 32000;
    // ...and none goes on past this without a cut.
    static constexpr size_t kLongestSamples = 96000;

    // The stream's next piece (pieces of one size, so that windows fall the same way in every
    // decode). Gives the offset within `piece` where the current utterance ends, if it ends
    // there; the next one begins at that offset.
    std::optional<size_t> next(std::span<const int16_t> piece);

private:
    size_t m_utteranceSamples = 0;
    size_t m_quietSamples = 0;
};
