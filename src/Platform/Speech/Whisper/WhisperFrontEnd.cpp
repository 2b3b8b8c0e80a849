#include "Platform/Speech/Whisper/WhisperFrontEnd.h"

std::vector<float> whisperLogMel(std::span<const float> samples, int melBins, int* frames)
{
    if (frames)
        *frames = static_cast<int>(std::min<std::size_t>(samples.size() / 160, 3000));
    return std::vector<float>(static_cast<std::size_t>(melBins) * 3000, 0.0f);
}

std::vector<float> whisperMelFilters(int melBins)
{
    return std::vector<float>(static_cast<std::size_t>(melBins) * 201, 0.0f);
}
