#include "Platform/Speech/Parakeet/ParakeetFrontEnd.h"

#include "Platform/Speech/Parakeet/ParakeetModel.h"
#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperGemm.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace {

// Added to each bin's standard deviation before dividing by it, as NeMo's normalization does.
constexpr double kNormalizationGuard = 1e-5;

// An in-place radix-2 FFT of a power-of-two size, in double: the power of the bins far below a
// frame's loudest (high frequencies, near silence) must keep its digits for the log that follows.
class ParakeetFft
{
public:
    explicit ParakeetFft(int size)
        : m_size(size)
        , m_twiddles(std::size_t(size / 2))
    {
        for (int k = 0; k < size / 2; ++k)
            m_twiddles[std::size_t(k)] = std::polar(1.0, -2.0 * std::numbers::pi * k / size);
    }

    void transform(std::vector<std::complex<double>>& x) const
    {
        for (int i = 1, j = 0; i < m_size; ++i) {
            int bit = m_size >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap(x[std::size_t(i)], x[std::size_t(j)]);
        }
        for (int length = 2; length <= m_size; length <<= 1) {
            const int step = m_size / length;
            for (int start = 0; start < m_size; start += length)
                for (int k = 0; k < length / 2; ++k) {
                    const std::complex<double> odd
                        = m_twiddles[std::size_t(k * step)] * x[std::size_t(start + k + length / 2)];
                    const std::complex<double> even = x[std::size_t(start + k)];
                    x[std::size_t(start + k)] = even + odd;
                    x[std::size_t(start + k + length / 2)] = even - odd;
                }
        }
    }

private:
    int m_size;
    std::vector<std::complex<double>> m_twiddles;
};

} // namespace

ParakeetFeatures parakeetFeatures(const ParakeetModel& model, std::span<const float> samples)
{
    const ParakeetConfig& c = model.config();
    ParakeetFeatures features;
    features.melBins = c.melBins;
    // NeMo counts ⌊samples / hop⌋ frames and zeroes the one its centred STFT adds.
    features.frames = int(samples.size() / std::size_t(c.hopLength));
    if (features.frames == 0)
        return features;

    std::vector<float> emphasized(samples.begin(), samples.end());
    if (c.preemphasis != 0.0f)
        for (std::size_t i = emphasized.size(); i-- > 1;)
            emphasized[i] = samples[i] - c.preemphasis * samples[i - 1];

    // Frame t is centred on sample t · hop, zero outside the recording; the window sits centred in it.
    const int length = c.windowLength;
    const int bins = c.fftSize / 2 + 1;
    const int offset = (c.fftSize - length) / 2;
    const ParakeetFft fft(c.fftSize);
    std::vector<float> power(std::size_t(features.frames) * bins);
    WhisperComputePool::parallelFor(features.frames, 64, [&](std::int64_t first, std::int64_t last, int) {
        std::vector<std::complex<double>> frame(std::size_t(c.fftSize));
        for (std::int64_t t = first; t < last; ++t) {
            std::fill(frame.begin(), frame.end(), std::complex<double>());
            const long start = long(t) * c.hopLength - c.fftSize / 2 + offset;
            for (int n = 0; n < length; ++n) {
                const long at = start + n;
                if (at >= 0 && at < long(emphasized.size()))
                    frame[std::size_t(offset + n)]
                        = double(emphasized[std::size_t(at)]) * model.window()[std::size_t(n)];
            }
            fft.transform(frame);
            for (int k = 0; k < bins; ++k)
                power[std::size_t(t) * bins + k] = float(std::norm(frame[std::size_t(k)]));
        }
    });
    features.values.resize(std::size_t(features.frames) * c.melBins);
    whisperSgemm(true, features.frames, c.melBins, bins, 1.0f, power.data(), bins, model.melFilters().data(), bins,
        0.0f, features.values.data(), c.melBins);
    for (float& value : features.values)
        value = std::log(value + c.logGuard);

    // Per mel bin over the frames: the mean, and the standard deviation with n − 1.
    for (int bin = 0; bin < c.melBins; ++bin) {
        double sum = 0.0;
        for (int t = 0; t < features.frames; ++t)
            sum += features.values[std::size_t(t) * c.melBins + bin];
        const double mean = sum / features.frames;
        double squares = 0.0;
        for (int t = 0; t < features.frames; ++t) {
            const double d = features.values[std::size_t(t) * c.melBins + bin] - mean;
            squares += d * d;
        }
        const double deviation
            = (features.frames > 1 ? std::sqrt(squares / (features.frames - 1)) : 0.0) + kNormalizationGuard;
        for (int t = 0; t < features.frames; ++t) {
            float& value = features.values[std::size_t(t) * c.melBins + bin];
            value = float((value - mean) / deviation);
        }
    }
    return features;
}
