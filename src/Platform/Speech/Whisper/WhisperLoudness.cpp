/*
 * Finds the highest mean square among consecutive 320-sample blocks and converts only that one to
 * decibels; a shorter last block is averaged over its own length, so its level is not diluted.
 */
#include "Platform/Speech/Whisper/WhisperLoudness.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kWhisperLoudnessBlock = 320;

} // namespace

double whisperLoudestLevelDb(std::span<const float> samples)
{
    double loudest = 0.0;
    for (size_t begin = 0; begin < samples.size(); begin += kWhisperLoudnessBlock) {
        const auto block = samples.subspan(begin, std::min(kWhisperLoudnessBlock, samples.size() - begin));
        double energy = 0.0;
        for (const float sample : block)
            energy += double(sample) * double(sample);
        loudest = std::max(loudest, energy / double(block.size()));
    }
    return loudest > 0.0 ? 10.0 * std::log10(loudest) : -1000.0;
}
