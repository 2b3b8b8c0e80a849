/*
 * Adds up squared samples in fixed windows that carry over from one feed to the next, keeps the
 * middle time of each loud one, and later counts the middles that lie near a recognized word.
 */
#include "Platform/Speech/SpokenCoverage.h"

#include "Platform/AudioDevice/SampleRate.h"

#include <cmath>

void SpokenCoverage::feed(std::span<const float> samples)
{
    for (const float sample : samples) {
        m_windowSquares += double(sample) * double(sample);
        if (++m_windowFill < kWindowSamples)
            continue;
        // The third window (`m_windows` is 2) has its middle at 2.5 * 1600 / 16000 = 0.25 s.
        if (std::sqrt(m_windowSquares / double(kWindowSamples)) >= double(kLoudRms))
            m_loudWindowMiddles.push_back((double(m_windows) + 0.5) * double(kWindowSamples) / kSpeechSampleRate);
        ++m_windows;
        m_windowFill = 0;
        m_windowSquares = 0.0;
    }
}

double SpokenCoverage::heardShare(std::span<const TokenTiming> words) const
{
    if (m_loudWindowMiddles.empty())
        return 1.0;
    size_t heard = 0;
    for (const double middle : m_loudWindowMiddles) {
        for (const TokenTiming& word : words) {
            if (middle >= word.startTime - kMarginSeconds && middle <= word.endTime + kMarginSeconds) {
                ++heard;
                // A window near two words counts once, which keeps the share at 1 or below.
                break;
            }
        }
    }
    return double(heard) / double(m_loudWindowMiddles.size());
}
