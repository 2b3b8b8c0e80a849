/*
 * Turns a recording into 16 kHz mono samples and writes such samples back as WAV. Reading tries
 * libsndfile first and FFmpeg second, then resamples when the rate or channel count differs.
 * Failures leave as exceptions: a decoder's or writer's own text in a MirvaneError, or a bare kind
 * in an AudioError.
 */
#include "Eval/EvalAudio.h"

#include "Platform/AudioFile/AudioFileFfmpeg.h"
#include "Platform/AudioFile/AudioFileSndfile.h"
#include "Platform/AudioFile/MonoResampler.h"

#include <QFileInfo>

namespace EvalAudio {

namespace {

QString kindName(AudioError::Kind kind)
{
    switch (kind) {
    case AudioError::Kind::unreadable:
        return QStringLiteral("unreadable");
    case AudioError::Kind::converterUnavailable:
        return QStringLiteral("converterUnavailable");
    }
    return {};
}

bool needsCompressedDecoder(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension == QLatin1String("m4a") || extension == QLatin1String("caf");
}

DecodedAudio decode(const QString& path)
{
    QString sndfileError;
    if (std::optional<DecodedAudio> audio = AudioFileSndfile::read(path, &sndfileError))
        return std::move(*audio);
    // For other extensions libsndfile's message is the one reported, and FFmpeg is not tried.
    if (!needsCompressedDecoder(path))
        throw MirvaneError(sndfileError);
    QString ffmpegError;
    if (std::optional<DecodedAudio> audio = AudioFileFfmpeg::read(path, &ffmpegError))
        return std::move(*audio);
    throw MirvaneError(QStringLiteral("cannot read %1: %2").arg(QFileInfo(path).fileName(), ffmpegError));
}

} // namespace

AudioError::AudioError(Kind kind)
    : MirvaneError(kindName(kind))
    , m_kind(kind)
{
}

std::vector<float> read16kMono(const QString& path)
{
    DecodedAudio audio = decode(path);
    // A file that decodes to no frames counts as unreadable, so callers do not receive an empty
    // recording from here.
    if (audio.frames() == 0)
        throw AudioError(AudioError::Kind::unreadable);
    // Samples already in the target format are moved out and skip the resampler.
    if (audio.sampleRate == kSampleRate && audio.channels == 1)
        return std::move(audio.samples);
    QString error;
    std::optional<std::vector<float>> mono = MonoResampler::toMono(audio, kSampleRate, &error);
    // The resampler's message is dropped, because AudioError carries a kind and no further text.
    if (!mono)
        throw AudioError(AudioError::Kind::converterUnavailable);
    return std::move(*mono);
}

void writeWav16k(const std::vector<float>& samples, const QString& path)
{
    QString error;
    if (!AudioFileSndfile::writeWav16(samples, kSampleRate, path, &error))
        throw MirvaneError(error);
}

} // namespace EvalAudio
