/*
 * Decodes the best audio stream of a file into interleaved float samples with FFmpeg, at the
 * file's own rate and channel count. Packets are read in order, those of the chosen stream go to
 * the decoder, and after each one the finished frames are drained and appended to the result. At
 * the end of the file the decoder is flushed for the frames it still holds. An error that ends the
 * read gives a message and no audio, not the part decoded so far. Without FFmpeg in the build, the
 * same two functions report that decoding is unavailable.
 */
#include "Platform/AudioFile/AudioFileFfmpeg.h"

#ifdef MIRVANE_HAVE_FFMPEG

#include <QFile>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
}

namespace {

// FFmpeg's free functions take the address of a pointer and null it. The deleters pass the address
// of their own parameter, which lets unique_ptr release these objects on every return path.
struct FormatCloser
{
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer
{
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

QString describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Scales one sample by its type's full range; index counts samples, not bytes. Unsigned 8-bit is
// centred on 128, so 0 gives -1, 128 gives 0 and 255 gives about 0.992. Float input passes
// unclamped and may lie outside -1…1.
float sampleAt(const uint8_t* data, AVSampleFormat format, qsizetype index)
{
    switch (format) {
    case AV_SAMPLE_FMT_U8:
        return (float(data[index]) - 128.0f) / 128.0f;
    case AV_SAMPLE_FMT_S16:
        return float(reinterpret_cast<const int16_t*>(data)[index]) / 32768.0f;
    case AV_SAMPLE_FMT_S32:
        return float(double(reinterpret_cast<const int32_t*>(data)[index]) / 2147483648.0);
    case AV_SAMPLE_FMT_S64:
        return float(double(reinterpret_cast<const int64_t*>(data)[index]) / 9223372036854775808.0);
    case AV_SAMPLE_FMT_FLT:
        return reinterpret_cast<const float*>(data)[index];
    case AV_SAMPLE_FMT_DBL:
        return float(reinterpret_cast<const double*>(data)[index]);
    default:
        return 0.0f;
    }
}

// Takes packed formats only, so a planar one must be mapped to its packed twin first. Keep the
// cases in step with sampleAt, which would turn a format listed only here into silence.
bool knownFormat(AVSampleFormat packed)
{
    switch (packed) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S64:
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_DBL:
        return true;
    default:
        return false;
    }
}

// Appends the frame's samples, interleaved, whatever layout the decoder gave them.
bool append(const AVFrame& frame, int channels, std::vector<float>& out)
{
    const auto format = AVSampleFormat(frame.format);
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    if (!knownFormat(packed))
        return false;
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    for (int i = 0; i < frame.nb_samples; ++i) {
        for (int channel = 0; channel < channels; ++channel) {
            // Planar frames have one plane per channel, indexed by i alone. Packed frames have a
            // single plane: in stereo, channel 1 of sample 3 is at 3 * 2 + 1 = 7. FFmpeg's
            // extended_data also covers layouts with more channels than data has room for.
            out.push_back(planar ? sampleAt(frame.extended_data[channel], packed, i)
                                 : sampleAt(frame.extended_data[0], packed, qsizetype(i) * channels + channel));
        }
    }
    return true;
}

} // namespace

bool AudioFileFfmpeg::isAvailable()
{
    return true;
}

// Needs a valid error pointer, which is written on failure only.
std::optional<DecodedAudio> AudioFileFfmpeg::read(const QString& path, QString* error)
{
    // This setting holds for the whole process, not just for this file.
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* opened = nullptr;
    int code = avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr);
    if (code < 0) {
        *error = describe(code);
        return std::nullopt;
    }
    // Owned only from here on: a failed open frees its context itself.
    std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    if ((code = avformat_find_stream_info(format.get(), nullptr)) < 0) {
        *error = describe(code);
        return std::nullopt;
    }
    const AVCodec* codec = nullptr;
    // Picks the stream and a decoder for it together. A negative index means no stream was
    // suitable.
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) {
        *error = QStringLiteral("the file holds no audio stream that can be decoded");
        return std::nullopt;
    }
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0
        || (code = avcodec_open2(decoder.get(), codec, nullptr)) < 0) {
        *error = QStringLiteral("the audio decoder could not be opened");
        return std::nullopt;
    }
    DecodedAudio audio;
    audio.channels = decoder->ch_layout.nb_channels;
    audio.sampleRate = decoder->sample_rate;
    if (audio.channels <= 0 || audio.sampleRate <= 0) {
        *error = QStringLiteral("the file names no channels or no sample rate");
        return std::nullopt;
    }

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    // Takes every frame that is ready. EAGAIN means the decoder wants another packet and EOF that
    // it is fully flushed; both are normal ends.
    const auto drain = [&]() -> bool {
        while ((code = avcodec_receive_frame(decoder.get(), frame.get())) >= 0) {
            const bool ok = append(*frame, audio.channels, audio.samples);
            av_frame_unref(frame.get());
            if (!ok) {
                *error = QStringLiteral("the decoder gave samples of an unknown format");
                return false;
            }
        }
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
            return true;
        *error = describe(code);
        return false;
    };
    while ((code = av_read_frame(format.get(), packet.get())) >= 0) {
        const bool ours = packet->stream_index == stream;
        // Packets of other streams, such as cover art, count as sent and are just released.
        const int sent = ours ? avcodec_send_packet(decoder.get(), packet.get()) : 0;
        av_packet_unref(packet.get());
        // A packet the decoder rejects as invalid data is skipped, so one damaged spot does not
        // cost the whole recording.
        if (sent < 0 && sent != AVERROR_INVALIDDATA) {
            *error = describe(sent);
            return std::nullopt;
        }
        if (ours && !drain())
            return std::nullopt;
    }
    // The loop ends on any negative code, and only the end of the file is a normal one.
    if (code != AVERROR_EOF) {
        *error = describe(code);
        return std::nullopt;
    }
    // A null packet starts the flush. Without it, frames the decoder holds back would be missing
    // from the end.
    avcodec_send_packet(decoder.get(), nullptr);
    if (!drain())
        return std::nullopt;
    return audio;
}

#else

// Lets callers learn beforehand that read() can only fail in this build.
bool AudioFileFfmpeg::isAvailable()
{
    return false;
}

std::optional<DecodedAudio> AudioFileFfmpeg::read(const QString&, QString* error)
{
    *error = QStringLiteral("this build has no decoder for compressed recordings (FFmpeg's libavformat)");
    return std::nullopt;
}

#endif
