#pragma once

#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/UtteranceBreaks.h"

#include <span>
#include <vector>

// How much of a recording's speech the recognized words account for. A word's lattice posterior
// says only how few rivals the search kept for it: a word with none scores 1 however little of
// the speech it explains, so a ten-word sentence heard as one word would look certain. The share
// of loud audio that lies near a word tells that case apart.
class SpokenCoverage
{
public:
    // Loudness is judged as the utterance cuts judge it: a window quieter than their pause level
    // is not speech.
    static constexpr size_t kWindowSamples = UtteranceBreaks::kWindowSamples;
    static constexpr float kLoudRms = float(UtteranceBreaks::kPauseLevel / 32768.0);
    // A loud window this close to a word belongs to it (its onset, its fading end).
    static constexpr double kMarginSeconds = 0.25;

    // 16 kHz samples in -1…1, in any pieces.
    void feed(std::span<const float> samples);
    // The share of the loud windows whose middle lies within the margin of a word; 1 when no
    // window was loud.
    double heardShare(std::span<const TokenTiming> words) const;

private:
    std::vector<double> m_loudWindowMiddles;
    size_t m_windows = 0;
    size_t m_windowFill = 0;
    double m_windowSquares = 0.0;
};
