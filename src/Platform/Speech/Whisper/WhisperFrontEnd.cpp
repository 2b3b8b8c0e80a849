#include "Platform/Speech/Whisper/WhisperFrontEnd.h"

#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperGemm.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int whisperFftSize = 400;
constexpr int whisperHop = 160;
constexpr int whisperBins = whisperFftSize / 2 + 1;
constexpr int whisperWindowFrames = 3000;
constexpr int whisperWindowSamples = whisperWindowFrames * whisperHop;

double whisperHzToMel(double hz)
{
    constexpr double linearStep = 200.0 / 3.0;
    if (hz < 1000.0)
        return hz / linearStep;
    return 15.0 + std::log(hz / 1000.0) / (std::log(6.4) / 27.0);
}

double whisperMelToHz(double mel)
{
    constexpr double linearStep = 200.0 / 3.0;
    if (mel < 15.0)
        return mel * linearStep;
    return 1000.0 * std::exp((mel - 15.0) * (std::log(6.4) / 27.0));
}

// [400, 2·201]: the periodic Hann window times cos and sin of each one-sided bin.
const std::vector<float>& whisperDftBasis()
{
    static const std::vector<float> basis = [] {
        std::vector<float> values(std::size_t(whisperFftSize) * 2 * whisperBins);
        for (int n = 0; n < whisperFftSize; ++n) {
            const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / whisperFftSize);
            for (int bin = 0; bin < whisperBins; ++bin) {
                const double angle = 2.0 * std::numbers::pi * double((long(n) * bin) % whisperFftSize) / whisperFftSize;
                values[std::size_t(n) * 2 * whisperBins + bin] = static_cast<float>(window * std::cos(angle));
                values[std::size_t(n) * 2 * whisperBins + whisperBins + bin]
                    = static_cast<float>(window * std::sin(angle));
            }
        }
        return values;
    }();
    return basis;
}

} // namespace

std::vector<float> whisperMelFilters(int melBins)
{
    const double top = whisperHzToMel(8000.0);
    std::vector<double> edges(std::size_t(melBins) + 2);
    for (int i = 0; i < melBins + 2; ++i)
        edges[i] = whisperMelToHz(top * i / (melBins + 1));
    std::vector<float> filters(std::size_t(melBins) * whisperBins, 0.0f);
    for (int mel = 0; mel < melBins; ++mel) {
        const double lowerWidth = edges[mel + 1] - edges[mel];
        const double upperWidth = edges[mel + 2] - edges[mel + 1];
        const double area = 2.0 / (edges[mel + 2] - edges[mel]);
        for (int bin = 0; bin < whisperBins; ++bin) {
            const double hz = 8000.0 * bin / (whisperBins - 1);
            const double rising = (hz - edges[mel]) / lowerWidth;
            const double falling = (edges[mel + 2] - hz) / upperWidth;
            filters[std::size_t(mel) * whisperBins + bin]
                = static_cast<float>(std::max(0.0, std::min(rising, falling)) * area);
        }
    }
    return filters;
}

std::vector<float> whisperLogMel(std::span<const float> samples, int melBins, int* frames, WhisperMelPadding padding)
{
    const int used = static_cast<int>(std::min<std::size_t>(samples.size(), whisperWindowSamples));
    if (frames)
        *frames = used / whisperHop;
    // Only frames whose 400 samples reach the audio need the transform; the rest are digital silence.
    const int computed = std::min(whisperWindowFrames, (used + whisperFftSize / 2) / whisperHop + 1);

    // The window's samples, centred: 200 reflected samples before, silence after the audio.
    const int centring = whisperFftSize / 2;
    std::vector<float> padded(std::size_t(whisperWindowSamples) + 2 * centring, 0.0f);
    std::copy(samples.begin(), samples.begin() + used, padded.begin() + centring);
    for (int i = 1; i <= centring; ++i)
        padded[centring - i] = padded[centring + i];

    const auto filters = whisperMelFilters(melBins);
    std::vector<float> mel(std::size_t(melBins) * whisperWindowFrames, 0.0f);
    if (computed > 0) {
        std::vector<float> framed(std::size_t(computed) * whisperFftSize);
        for (int frame = 0; frame < computed; ++frame)
            std::copy_n(padded.begin() + std::size_t(frame) * whisperHop, whisperFftSize,
                framed.begin() + std::size_t(frame) * whisperFftSize);
        std::vector<float> spectrum(std::size_t(computed) * 2 * whisperBins);
        std::vector<float> power(std::size_t(computed) * whisperBins);
        std::vector<float> framesMel(std::size_t(computed) * melBins);
        WhisperComputePool::run([&] {
            // spectrum[frames, 2·201] = framed [frames, 400] · basis [400, 2·201]
            whisperSgemm(false, computed, 2 * whisperBins, whisperFftSize, 1.0f, framed.data(), whisperFftSize,
                whisperDftBasis().data(), 2 * whisperBins, 0.0f, spectrum.data(), 2 * whisperBins);
            for (int frame = 0; frame < computed; ++frame) {
                const float* row = spectrum.data() + std::size_t(frame) * 2 * whisperBins;
                for (int bin = 0; bin < whisperBins; ++bin)
                    power[std::size_t(frame) * whisperBins + bin]
                        = row[bin] * row[bin] + row[whisperBins + bin] * row[whisperBins + bin];
            }
            // [frames, mels] = power [frames, 201] · filtersᵀ
            whisperSgemm(true, computed, melBins, whisperBins, 1.0f, power.data(), whisperBins, filters.data(),
                whisperBins, 0.0f, framesMel.data(), melBins);
        });
        for (int frame = 0; frame < computed; ++frame)
            for (int bin = 0; bin < melBins; ++bin)
                mel[std::size_t(bin) * whisperWindowFrames + frame] = framesMel[std::size_t(frame) * melBins + bin];
    }

    float largest = -10.0f;
    for (auto& value : mel) {
        value = std::log10(std::max(value, 1e-10f));
        largest = std::max(largest, value);
    }
    const int audioFrames = padding == WhisperMelPadding::zeros ? used / whisperHop : whisperWindowFrames;
    for (int bin = 0; bin < melBins; ++bin) {
        float* row = mel.data() + std::size_t(bin) * whisperWindowFrames;
        for (int frame = 0; frame < whisperWindowFrames; ++frame)
            row[frame] = frame < audioFrames ? (std::max(row[frame], largest - 8.0f) + 4.0f) / 4.0f : 0.0f;
    }
    return mel;
}
