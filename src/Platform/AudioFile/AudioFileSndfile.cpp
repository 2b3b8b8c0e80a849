/*
 * Reads a whole sound file into interleaved floats, and writes mono floats as 16-bit WAV, through
 * libsndfile. Each call opens its own handle and keeps nothing afterwards; the handle's smart
 * pointer closes the file on every early return. Failures are written through `error`, which must
 * point to a valid string.
 */
#include "Platform/AudioFile/AudioFileSndfile.h"

#include <QFile>

#include <memory>

#include <sndfile.h>

namespace {

struct SndfileCloser
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// With a null `file` libsndfile gives the reason of the last failed open, when there is no handle
// to ask.
QString lastError(SNDFILE* file)
{
    return QString::fromUtf8(sf_strerror(file));
}

} // namespace

std::optional<DecodedAudio> AudioFileSndfile::read(const QString& path, QString* error)
{
    SF_INFO info {};
    SndfileHandle file(sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
    if (!file) {
        *error = lastError(nullptr);
        return std::nullopt;
    }
    if (info.channels <= 0 || info.samplerate <= 0) {
        *error = QStringLiteral("the file names no channels or no sample rate");
        return std::nullopt;
    }
    DecodedAudio audio;
    audio.channels = info.channels;
    audio.sampleRate = info.samplerate;
    // One float per channel and frame: 48000 stereo frames take 96000 floats.
    audio.samples.resize(std::size_t(info.frames) * std::size_t(info.channels));
    const sf_count_t read = sf_readf_float(file.get(), audio.samples.data(), info.frames);
    // A short read fails only if libsndfile reports an error; otherwise the frames that were read
    // are kept.
    if (read < info.frames && sf_error(file.get()) != SF_ERR_NO_ERROR) {
        *error = lastError(file.get());
        return std::nullopt;
    }
    // Drops the zeros left behind the last frame read.
    audio.samples.resize(std::size_t(read) * std::size_t(info.channels));
    return audio;
}

bool AudioFileSndfile::writeWav16(
    const std::vector<float>& samples, int sampleRate, const QString& path, QString* error)
{
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SndfileHandle file(sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info));
    if (!file) {
        *error = lastError(nullptr);
        return false;
    }
    // Has to come before the write, whose float to 16-bit conversion it governs.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const auto frames = sf_count_t(samples.size());
    if (sf_writef_float(file.get(), samples.data(), frames) != frames) {
        *error = lastError(file.get());
        return false;
    }
    // Closing writes the final chunk sizes; a failure there would leave a header that lies.
    if (sf_close(file.release()) != 0) {
        *error = QStringLiteral("the file could not be finished");
        return false;
    }
    return true;
}
