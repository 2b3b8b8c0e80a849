/*
 * Parses a WAV file held in memory and plays its samples through one audio sink that pulls from a
 * member buffer. play() starts with stop(), so a previous sound ends even when the new data is
 * then refused. The sink reads through a pointer to the buffer, which is why stop() destroys the
 * sink before it closes the buffer.
 */
#include "Platform/Sound/SoundOutputQt.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QtEndian>

#include <optional>

namespace {

struct PcmFile
{
    int sampleRate = 0;
    QByteArray samples;
};

// The canonical 44-byte header of a mono 16-bit PCM file; anything else is refused.
std::optional<PcmFile> readWav(const QByteArray& wav)
{
    // The size is tested first, so the fixed offsets read below, up to byte 43, lie within the
    // data.
    if (wav.size() < 44 || !wav.startsWith("RIFF") || wav.mid(8, 8) != "WAVEfmt " || wav.mid(36, 4) != "data")
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const uchar*>(wav.constData());
    const quint16 format = qFromLittleEndian<quint16>(bytes + 20);
    const quint16 channels = qFromLittleEndian<quint16>(bytes + 22);
    const quint32 rate = qFromLittleEndian<quint32>(bytes + 24);
    const quint16 bits = qFromLittleEndian<quint16>(bytes + 34);
    const quint32 length = qFromLittleEndian<quint32>(bytes + 40);
    if (format != 1 || channels != 1 || bits != 16 || rate == 0 || length > quint32(wav.size() - 44))
        return std::nullopt;
    return PcmFile {int(rate), wav.mid(44, qsizetype(length))};
}

} // namespace

SoundOutputQt::SoundOutputQt() = default;

SoundOutputQt::~SoundOutputQt()
{
    // m_buffer is declared after m_sink and would be destroyed first; this releases the sink while
    // its buffer still exists.
    stop();
}

bool SoundOutputQt::isAvailable() const
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

bool SoundOutputQt::play(const QByteArray& wav, double volume)
{
    stop();
    const std::optional<PcmFile> file = readWav(wav);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!file || device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(file->sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return false;

    // The sink stops at Idle before the device has played its last ~120 ms: pad with silence.
    QByteArray data = file->samples;
    // At 16000 Hz, 0.15 s is 2400 samples or 4800 bytes. Doubling after the cast keeps the padding
    // to whole 16-bit samples.
    data.append(QByteArray(qsizetype(file->sampleRate * 0.15) * 2, '\0'));
    // Relies on stop() having closed the buffer: QBuffer ignores new data while it is open.
    m_buffer.setData(data);
    m_buffer.open(QIODevice::ReadOnly);
    m_sink = std::make_unique<QAudioSink>(device, format);
    m_sink->setVolume(qBound(0.0, volume, 1.0));
    QObject::connect(m_sink.get(), &QAudioSink::stateChanged, m_sink.get(), [this](QAudio::State state) {
        if (state == QAudio::IdleState && m_sink)
            m_sink->stop();
    });
    m_sink->start(&m_buffer);
    return m_sink->error() == QAudio::NoError;
}

void SoundOutputQt::stop()
{
    if (m_sink) {
        m_sink->stop();
        m_sink.reset();
    }
    m_buffer.close();
}
