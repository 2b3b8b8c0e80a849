#pragma once

#include "Platform/AudioDevice/AudioCapture.h"

#include <QAudioFormat>
#include <QString>

#include <memory>
#include <vector>

struct soxr;

// Turns the interleaved bytes a device delivers into 16 kHz mono float: samples are scaled to
// -1…1, channels averaged, and other rates resampled with libsoxr. Every buffer is made by the
// constructor, so converting never allocates: it may run in the capture callback.
class AudioBlockConverter
{
public:
    // Input frames converted per piece handed to the sink.
    static constexpr qsizetype kChunkFrames = 4096;

    // No converter (and `error` says why) when the format has no rate, no channels, an unknown
    // sample format, or the resampler cannot be made.
    static std::unique_ptr<AudioBlockConverter> make(const QAudioFormat& format, QString* error);
    ~AudioBlockConverter();
    AudioBlockConverter(const AudioBlockConverter&) = delete;
    AudioBlockConverter& operator=(const AudioBlockConverter&) = delete;

    // Converts `length` bytes and hands the result to `sink` in pieces. A trailing partial frame
    // is kept and completed by the next call.
    void convert(const char* data, qsizetype length, AudioCaptureSink& sink);

    bool resamples() const { return m_resampler != nullptr; }

private:
    AudioBlockConverter(const QAudioFormat& format, soxr* resampler);

    void convertFrames(const char* frames, qsizetype count, AudioCaptureSink& sink);
    float sampleAt(const char* bytes) const;

    QAudioFormat::SampleFormat m_sampleFormat;
    int m_channels;
    int m_bytesPerSample;
    int m_bytesPerFrame;
    double m_rate;
    soxr* m_resampler;
    std::vector<char> m_partialFrame;
    qsizetype m_partialBytes = 0;
    std::vector<float> m_channel0;
    std::vector<float> m_mono;
    std::vector<float> m_resampled;
};
