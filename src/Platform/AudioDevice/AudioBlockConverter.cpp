/*
 * Turns raw device bytes into mono float blocks at the target rate and hands each one to a sink.
 * make() vets the format and creates a soxr stream only when the rates differ; convert() then cuts
 * the incoming bytes into whole frames, and convertFrames() averages the channels and resamples. A
 * split frame and the resampler's history both carry over between calls, so one converter must get
 * a single stream's bytes in order, one call at a time.
 */
#include "Platform/AudioDevice/AudioBlockConverter.h"

#include "Platform/AudioDevice/SampleRate.h"
#include "Platform/Foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <soxr.h>

namespace {

constexpr double kTargetRate = kSpeechSampleRate;
// Beyond any real microphone; guards the per-frame buffers against a nonsense format.
constexpr int kMaxChannels = 64;

} // namespace

std::unique_ptr<AudioBlockConverter> AudioBlockConverter::make(const QAudioFormat& format, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return nullptr;
    };
    if (format.sampleRate() <= 0 || format.channelCount() <= 0 || format.channelCount() > kMaxChannels)
        return fail(QStringLiteral("the device reports %1 Hz with %2 channel(s)")
                        .arg(format.sampleRate())
                        .arg(format.channelCount()));
    if (format.sampleFormat() == QAudioFormat::Unknown || format.sampleFormat() == QAudioFormat::NSampleFormats)
        return fail(QStringLiteral("the device reports an unknown sample format"));

    // Staying null tells convertFrames() that the device already runs at the target rate and the
    // mono mix can go out as it is.
    soxr* resampler = nullptr;
    if (format.sampleRate() != int(kTargetRate)) {
        soxr_error_t soxrError = nullptr;
        resampler = soxr_create(format.sampleRate(), kTargetRate, 1, &soxrError, nullptr, nullptr, nullptr);
        if (!resampler || soxrError)
            return fail(QStringLiteral("no resampler from %1 Hz: %2")
                            .arg(format.sampleRate())
                            .arg(QString::fromUtf8(soxrError ? soxrError : "unknown")));
    }
    return std::unique_ptr<AudioBlockConverter>(new AudioBlockConverter(format, resampler));
}

AudioBlockConverter::AudioBlockConverter(const QAudioFormat& format, soxr* resampler)
    : m_sampleFormat(format.sampleFormat())
    , m_channels(format.channelCount())
    , m_bytesPerSample(format.bytesPerSample())
    , m_bytesPerFrame(format.bytesPerFrame())
    , m_rate(format.sampleRate())
    , m_resampler(resampler)
    , m_partialFrame(std::size_t(m_bytesPerFrame))
    , m_channel0(std::size_t(kChunkFrames))
    , m_mono(std::size_t(kChunkFrames))
{
    // Room for one full piece after the rate change, plus slack: at half the rate, a 1000-frame
    // piece would get 500 + 64 = 564 slots.
    if (m_resampler)
        m_resampled.resize(std::size_t(std::ceil(kChunkFrames * kTargetRate / m_rate)) + 64);
}

AudioBlockConverter::~AudioBlockConverter()
{
    if (m_resampler)
        soxr_delete(m_resampler);
}

void AudioBlockConverter::convert(const char* data, qsizetype length, AudioCaptureSink& sink)
{
    // Completes a frame that the last call left split. With 4-byte frames, 3 bytes held and 10
    // arriving, 1 byte completes the frame, 8 make two more and the last 1 is kept.
    if (m_partialBytes > 0) {
        const qsizetype take = std::min<qsizetype>(m_bytesPerFrame - m_partialBytes, length);
        std::memcpy(m_partialFrame.data() + m_partialBytes, data, std::size_t(take));
        m_partialBytes += take;
        data += take;
        length -= take;
        if (m_partialBytes < m_bytesPerFrame)
            return;
        convertFrames(m_partialFrame.data(), 1, sink);
        m_partialBytes = 0;
    }
    qsizetype frames = length / m_bytesPerFrame;
    while (frames > 0) {
        // The work buffers hold kChunkFrames frames, so a longer block has to go through in
        // pieces.
        const qsizetype piece = std::min(frames, kChunkFrames);
        convertFrames(data, piece, sink);
        data += piece * m_bytesPerFrame;
        length -= piece * m_bytesPerFrame;
        frames -= piece;
    }
    if (length > 0) {
        std::memcpy(m_partialFrame.data(), data, std::size_t(length));
        m_partialBytes = length;
    }
}

void AudioBlockConverter::convertFrames(const char* frames, qsizetype count, AudioCaptureSink& sink)
{
    for (qsizetype frame = 0; frame < count; ++frame) {
        const char* bytes = frames + frame * m_bytesPerFrame;
        const float first = sampleAt(bytes);
        float sum = first;
        for (int channel = 1; channel < m_channels; ++channel)
            sum += sampleAt(bytes + channel * m_bytesPerSample);
        m_channel0[std::size_t(frame)] = first;
        // Averaging keeps the mix within the range of its inputs: 0.5 and 1.0 give 0.75, where a
        // sum would give 1.5.
        m_mono[std::size_t(frame)] = sum / float(m_channels);
    }

    // The block points into member buffers that the next piece overwrites, so a sink that keeps
    // the samples must copy them before captured() returns.
    AudioCaptureBlock block;
    block.deviceChannel0 = m_channel0.data();
    block.deviceFrames = count;
    block.deviceRate = m_rate;
    if (!m_resampler) {
        block.samples = m_mono.data();
        block.sampleCount = count;
        sink.captured(block);
        return;
    }
    // The stream is never declared finished: the resampler's few milliseconds of latency stay
    // inside it when the recording stops. The output buffer fits a whole piece, so one pass
    // normally takes all of it; later passes carry no device frames, so nothing is metered twice.
    std::size_t offset = 0;
    for (;;) {
        std::size_t consumed = 0;
        std::size_t produced = 0;
        const soxr_error_t error = soxr_process(m_resampler, m_mono.data() + offset, std::size_t(count) - offset,
            &consumed, m_resampled.data(), m_resampled.size(), &produced);
        if (error) {
            // That piece is lost; the recording goes on.
            mlog(QStringLiteral("audio convert error: ") + QString::fromUtf8(error));
            return;
        }
        offset += consumed;
        block.samples = m_resampled.data();
        // This can be 0 while the resampler is still filling; the sink is called even so, because
        // the first pass carries the device frames.
        block.sampleCount = qsizetype(produced);
        sink.captured(block);
        // The second test ends the loop when soxr neither takes nor gives anything, which could
        // otherwise repeat forever.
        if (offset >= std::size_t(count) || (consumed == 0 && produced == 0))
            return;
        block.deviceFrames = 0;
    }
}

float AudioBlockConverter::sampleAt(const char* bytes) const
{
    switch (m_sampleFormat) {
    case QAudioFormat::UInt8:
        // Unsigned samples are silent at 128: 0 becomes -1.0, 128 becomes 0 and 255 about 0.992.
        return (float(static_cast<unsigned char>(*bytes)) - 128.0f) / 128.0f;
    case QAudioFormat::Int16: {
        std::int16_t value;
        // Copied rather than read through a cast pointer, since the bytes need not be aligned for
        // the type.
        std::memcpy(&value, bytes, sizeof value);
        return float(value) / 32768.0f;
    }
    case QAudioFormat::Int32: {
        std::int32_t value;
        std::memcpy(&value, bytes, sizeof value);
        return float(double(value) / 2147483648.0);
    }
    case QAudioFormat::Float: {
        float value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    default:
        return 0.0f;
    }
}
