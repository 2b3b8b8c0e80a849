/*
 * Turns audio samples into the log-mel features the model reads, stored as one row per mel bin and
 * one column per 160-sample frame. Both entry points take the same path: windowed frames go
 * through a Fourier transform written as a matrix product, the power is gathered by mel filters,
 * and a log scale finishes the whole buffer. whisperLogMel does this for a single window, while
 * WhisperRecordingMel does it once for a recording and then cuts windows out. The scale depends on
 * the loudest value in its buffer, so it must run after every column is filled.
 */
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
// 3000 · 160 = 480000 samples, 30 s at 100 frames a second.
constexpr int whisperWindowSamples = whisperWindowFrames * whisperHop;

// Linear up to 1000 Hz and logarithmic above. The branches meet at 15, since 1000 / (200 / 3) =
// 15; 6400 Hz gives 15 + 27 = 42.
double whisperHzToMel(double hz)
{
    constexpr double linearStep = 200.0 / 3.0;
    if (hz < 1000.0)
        return hz / linearStep;
    return 15.0 + std::log(hz / 1000.0) / (std::log(6.4) / 27.0);
}

// The inverse of whisperHzToMel, so its constants must change together with that function's: 42
// comes back as 6400 Hz.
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
    // Built on the first call and only read afterwards; the language makes this initialization
    // safe across threads.
    static const std::vector<float> basis = [] {
        std::vector<float> values(std::size_t(whisperFftSize) * 2 * whisperBins);
        for (int n = 0; n < whisperFftSize; ++n) {
            const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / whisperFftSize);
            for (int bin = 0; bin < whisperBins; ++bin) {
                // Whole turns are removed in integers before the angle is formed, which keeps it
                // below 2π and precise. For n = 399 and bin = 200, 79800 % 400 = 200, an angle of
                // π.
                const double angle = 2.0 * std::numbers::pi * double((long(n) * bin) % whisperFftSize) / whisperFftSize;
                values[std::size_t(n) * 2 * whisperBins + bin] = static_cast<float>(window * std::cos(angle));
                // The sine's sign does not matter, because the power squares it.
                values[std::size_t(n) * 2 * whisperBins + whisperBins + bin]
                    = static_cast<float>(window * std::sin(angle));
            }
        }
        return values;
    }();
    return basis;
}

// The mel power of `count` frames from frame `first`, frame f centred on sample 160·f of `samples` (the
// samples before the first one reflected, silence after the last), into columns [first, first + count) of
// `mel` [melBins, stride].
void whisperMelPower(std::span<const float> samples, int first, int count, int melBins, float* mel, int stride)
{
    const long size = long(samples.size());
    std::vector<float> framed(std::size_t(count) * whisperFftSize);
    for (int frame = 0; frame < count; ++frame) {
        // Frame 0 begins at sample −200, so its first value is read from sample 200 and its middle
        // one from sample 0, which is not repeated. A mirrored index beyond a very short recording
        // reads as silence too.
        const long begin = long(first + frame) * whisperHop - whisperFftSize / 2;
        float* out = framed.data() + std::size_t(frame) * whisperFftSize;
        for (int n = 0; n < whisperFftSize; ++n) {
            const long at = begin + n;
            const long source = at < 0 ? -at : at;
            out[n] = source < size ? samples[std::size_t(source)] : 0.0f;
        }
    }
    const auto filters = whisperMelFilters(melBins);
    std::vector<float> spectrum(std::size_t(count) * 2 * whisperBins);
    std::vector<float> power(std::size_t(count) * whisperBins);
    std::vector<float> framesMel(std::size_t(count) * melBins);
    // The buffers are locals captured by reference and read right after this call, so the work
    // must be finished when it returns.
    WhisperComputePool::run([&] {
        // spectrum[frames, 2·201] = framed [frames, 400] · basis [400, 2·201]
        whisperSgemm(false, count, 2 * whisperBins, whisperFftSize, 1.0f, framed.data(), whisperFftSize,
            whisperDftBasis().data(), 2 * whisperBins, 0.0f, spectrum.data(), 2 * whisperBins);
        for (int frame = 0; frame < count; ++frame) {
            const float* row = spectrum.data() + std::size_t(frame) * 2 * whisperBins;
            for (int bin = 0; bin < whisperBins; ++bin)
                power[std::size_t(frame) * whisperBins + bin]
                    = row[bin] * row[bin] + row[whisperBins + bin] * row[whisperBins + bin];
        }
        // [frames, mels] = power [frames, 201] · filtersᵀ
        whisperSgemm(true, count, melBins, whisperBins, 1.0f, power.data(), whisperBins, filters.data(), whisperBins,
            0.0f, framesMel.data(), melBins);
    });
    // Turns frame-by-frame rows into one row per mel bin. Writing at first + frame lets successive
    // batches fill neighbouring columns of one buffer.
    for (int frame = 0; frame < count; ++frame)
        for (int bin = 0; bin < melBins; ++bin)
            mel[std::size_t(bin) * std::size_t(stride) + std::size_t(first + frame)]
                = framesMel[std::size_t(frame) * melBins + bin];
}

// Mel power to the model's features: log10, floored 8 below the loudest value, scaled.
void whisperLogScale(std::span<float> mel)
{
    // The lowest possible result, log10(1e-10), so an all-silent buffer is covered as well.
    float largest = -10.0f;
    for (auto& value : mel) {
        value = std::log10(std::max(value, 1e-10f));
        largest = std::max(largest, value);
    }
    // A second pass, because the floor needs the final maximum. With a loudest value of 0 the
    // results span −1 to 1; all silence becomes (−10 + 4) / 4 = −1.5.
    for (auto& value : mel)
        value = (std::max(value, largest - 8.0f) + 4.0f) / 4.0f;
}

} // namespace

// Triangular filters over edges evenly spaced in mel. Filter i rises from edge i to its peak at
// edge i + 1 and falls to zero at edge i + 2, hence two more edges than filters. The height 2 /
// width gives each triangle an area of 1 in Hz, so wide high filters do not outweigh narrow low
// ones.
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
            // Bins lie 8000 / 200 = 40 Hz apart, so bin 25 is 1000 Hz.
            const double hz = 8000.0 * bin / (whisperBins - 1);
            const double rising = (hz - edges[mel]) / lowerWidth;
            const double falling = (edges[mel + 2] - hz) / upperWidth;
            filters[std::size_t(mel) * whisperBins + bin]
                = static_cast<float>(std::max(0.0, std::min(rising, falling)) * area);
        }
    }
    return filters;
}

std::vector<float> whisperLogMel(std::span<const float> samples, int melBins, int* frames)
{
    // Samples past one window are ignored; shorter input still yields 3000 columns.
    const int used = static_cast<int>(std::min<std::size_t>(samples.size(), whisperWindowSamples));
    if (frames)
        *frames = used / whisperHop;
    // Only frames whose 400 samples reach the audio need the transform; the rest are digital silence.
    const int computed = std::min(whisperWindowFrames, (used + whisperFftSize / 2) / whisperHop + 1);
    // For 16000 samples, 102 frames are computed while 100 are reported: frame 101 begins at
    // sample 15960, inside the audio, and frame 102 at 16120, past it. The untouched zeros become
    // the silence floor in whisperLogScale.
    std::vector<float> mel(std::size_t(melBins) * whisperWindowFrames, 0.0f);
    if (used > 0)
        whisperMelPower(samples.first(std::size_t(used)), 0, computed, melBins, mel.data(), whisperWindowFrames);
    whisperLogScale(mel);
    return mel;
}

// Members are initialized in the order the class declares them, so m_frames must stay ahead of
// m_columns, and m_columns ahead of m_values.
WhisperRecordingMel::WhisperRecordingMel(std::span<const float> samples, int melBins)
    : m_melBins(melBins)
    , m_frames(int(samples.size() / whisperHop))
    , m_columns(m_frames + 1)
    , m_values(std::size_t(melBins) * std::size_t(m_columns), 0.0f)
{
    // A window's worth of frames at a time keeps the transform's buffers small on a long recording.
    for (int first = 0; first < m_columns; first += whisperWindowFrames)
        whisperMelPower(
            samples, first, std::min(whisperWindowFrames, m_columns - first), melBins, m_values.data(), m_columns);
    // Scaled once over the whole recording, so every window shares one floor, set by the
    // recording's loudest value.
    whisperLogScale(m_values);
}

std::vector<float> WhisperRecordingMel::window(int seek, int count) const
{
    std::vector<float> mel(std::size_t(m_melBins) * whisperWindowFrames, 0.0f);
    // Out-of-range requests shrink instead of failing. With 4500 frames, seek 3000 and count 3000
    // copy 1500 columns; a seek past the end copies none. The extra last column is never copied,
    // and columns not filled stay 0 in the already scaled range.
    const int first = std::clamp(seek, 0, m_frames);
    const int taken = std::clamp(count, 0, std::min(whisperWindowFrames, m_frames - first));
    for (int bin = 0; bin < m_melBins; ++bin)
        std::copy_n(m_values.begin() + std::ptrdiff_t(bin) * m_columns + first, taken,
            mel.begin() + std::ptrdiff_t(bin) * whisperWindowFrames);
    return mel;
}
