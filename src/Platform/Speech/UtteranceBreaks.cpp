/*
 * Measures the windows of a piece and decides whether the open utterance ends inside it. The
 * lengths of the utterance and of the quiet at its end carry over between pieces, so a pause may
 * begin in one and be completed in the next. A call gives at most one cut, and what follows it
 * counts towards the next utterance.
 */
#include "Platform/Speech/UtteranceBreaks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

double rms(std::span<const int16_t> window)
{
    double energy = 0.0;
    for (const int16_t sample : window)
        energy += double(sample) * double(sample);
    return window.empty() ? 0.0 : std::sqrt(energy / double(window.size()));
}

} // namespace

std::optional<UtteranceCut> UtteranceBreaks::next(std::span<const int16_t> piece)
{
    std::vector<double> levels;
    for (size_t at = 0; at < piece.size(); at += kWindowSamples)
        levels.push_back(rms(piece.subspan(at, std::min(kWindowSamples, piece.size() - at))));
    const auto windowSize
        = [&](size_t index) { return std::min(kWindowSamples, piece.size() - index * kWindowSamples); };

    size_t utterance = m_utteranceSamples;
    size_t quiet = m_quietSamples;
    std::optional<size_t> cut;
    size_t lead = kPauseLeadSamples;
    size_t cutWindow = 0;
    for (size_t index = 0; index < levels.size() && !cut; ++index) {
        // Three full quiet windows make 4800 samples, a pause; one loud window starts the count
        // again.
        quiet = levels[index] < kPauseLevel ? quiet + windowSize(index) : 0;
        utterance += windowSize(index);
        if (quiet >= kPauseSamples && utterance >= m_lengths.shortest) {
            cut = index * kWindowSamples + windowSize(index);
            cutWindow = index;
        }
    }
    if (!cut && utterance >= m_lengths.longest && !levels.empty()) {
        // The middle of the piece's quietest window: least likely inside a word.
        cutWindow = size_t(std::min_element(levels.begin(), levels.end()) - levels.begin());
        cut = cutWindow * kWindowSamples + windowSize(cutWindow) / 2;
        lead = kOverlapSamples;
    }
    if (!cut) {
        m_utteranceSamples = utterance;
        m_quietSamples = quiet;
        return std::nullopt;
    }
    m_utteranceSamples = piece.size() - *cut;
    m_quietSamples = 0;
    // Only quiet after the cut counts for the next utterance, so the pause just used cannot end
    // that one too.
    for (size_t index = cutWindow + 1; index < levels.size(); ++index)
        m_quietSamples = levels[index] < kPauseLevel ? m_quietSamples + windowSize(index) : 0;
    return UtteranceCut {*cut, lead};
}
