/*
 * Averages each frame's channels into one sample, then converts the whole result in a single soxr
 * call, which is skipped when the rates already match. Nothing is kept between calls.
 */
#include "Platform/AudioFile/MonoResampler.h"

#include <cmath>

#include <soxr.h>

std::optional<std::vector<float>> MonoResampler::toMono(const DecodedAudio& audio, int targetRate, QString* error)
{
    if (audio.channels <= 0 || audio.sampleRate <= 0 || targetRate <= 0) {
        *error = QStringLiteral("no channels or no sample rate");
        return std::nullopt;
    }
    const qint64 frames = audio.frames();
    std::vector<float> mono(std::size_t(frames), 0.0f);
    for (qint64 frame = 0; frame < frames; ++frame) {
        float sum = 0.0f;
        for (int channel = 0; channel < audio.channels; ++channel)
            sum += audio.samples[std::size_t(frame * audio.channels + channel)];
        // Dividing by the channel count keeps the result within the input's range: 0.5 and 0.1
        // give 0.3.
        mono[std::size_t(frame)] = sum / float(audio.channels);
    }
    if (audio.sampleRate == targetRate)
        return mono;

    const double ratio = double(targetRate) / double(audio.sampleRate);
    // The expected length rounded up, plus 16 spare samples: 48000 samples going from 48000 to
    // 16000 Hz get room for 16016.
    std::vector<float> out(std::size_t(std::ceil(double(frames) * ratio)) + 16);
    std::size_t produced = 0;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_error_t failure = soxr_oneshot(audio.sampleRate, targetRate, 1, mono.data(), mono.size(), nullptr,
        out.data(), out.size(), &produced, &io, &quality, nullptr);
    if (failure) {
        *error = QString::fromUtf8(failure);
        return std::nullopt;
    }
    // Only `produced` samples were written; the rest is unused room.
    out.resize(produced);
    return out;
}
