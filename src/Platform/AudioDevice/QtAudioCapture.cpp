/*
 * Captures with a QAudioSource that pushes its bytes into a write-only QIODevice, which converts
 * them and calls the sink. A start finds the device by id, settles the format, and builds
 * converter, device and source in that order, kept together in a Stream. Resetting that Stream is
 * how a capture ends, whether by stop, a new start or the destructor. The work on it is queued to
 * one thread and runs there in turn, so m_stream needs no mutex.
 */
#include "Platform/AudioDevice/QtAudioCapture.h"

#include "Platform/AudioDevice/AudioBlockConverter.h"
#include "Platform/AudioDevice/SampleRate.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

#include <type_traits>

namespace {

// Pulse's default fragment is two seconds, which would hold back the first samples that long.
constexpr qint64 kSourceBufferMicroseconds = 100'000;

// The id's bytes become text here; start() turns the text back into UTF-8 to compare it.
AudioDeviceInfo infoOf(const QAudioDevice& device)
{
    return AudioDeviceInfo {QString::fromUtf8(device.id()), device.description(), device.maximumChannelCount()};
}

// What Qt writes the captured bytes into; it converts them on the spot.
class ConvertingDevice final : public QIODevice
{
public:
    ConvertingDevice(std::unique_ptr<AudioBlockConverter> converter, AudioCaptureSink& sink)
        : m_converter(std::move(converter))
        , m_sink(sink)
    {
    }

protected:
    // Nothing can be read from it: the device is opened for writing only.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        m_converter->convert(data, length, m_sink);
        // Reports everything as taken. The converter keeps a trailing partial frame itself, so Qt
        // need not offer those bytes again.
        return length;
    }

private:
    std::unique_ptr<AudioBlockConverter> m_converter;
    AudioCaptureSink& m_sink;
};

} // namespace

// Owns one running capture. The source writes through a plain pointer to the device, so it is
// stopped and destroyed before the device is closed.
class QtAudioCapture::Stream
{
public:
    std::unique_ptr<ConvertingDevice> device;
    std::unique_ptr<QAudioSource> source;

    ~Stream()
    {
        if (source)
            source->stop();
        source.reset();
        if (device)
            device->close();
    }
};

QtAudioCapture::QtAudioCapture()
    : m_context(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("mirvane.audio-capture"));
    // Queued calls run on the thread their context object lives on, so this move is what sends
    // them to the capture thread.
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

QtAudioCapture::~QtAudioCapture()
{
    // Must come before quit(): a blocking call queued to a thread whose event loop has ended would
    // never return.
    onCaptureThread([this] { m_stream.reset(); });
    m_thread.quit();
    m_thread.wait();
}

// Runs fn on the capture thread and returns its result once it is done. A result type needs a
// default constructor, as the value is made here and assigned over there.
template <typename F> auto QtAudioCapture::onCaptureThread(F fn) -> decltype(fn())
{
    using Result = decltype(fn());
    // A blocking queued call to the current thread would wait for itself forever, so fn runs
    // directly.
    if (QThread::currentThread() == &m_thread)
        return fn();
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(m_context.get(), std::move(fn), Qt::BlockingQueuedConnection);
    } else {
        Result result {};
        // Capturing by reference works because the caller's stack frame stays put until the call
        // is over.
        QMetaObject::invokeMethod(
            m_context.get(), [&] { result = fn(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

QList<AudioDeviceInfo> QtAudioCapture::inputDevices()
{
    return onCaptureThread([] {
        QList<AudioDeviceInfo> devices;
        for (const QAudioDevice& device : QMediaDevices::audioInputs())
            devices.append(infoOf(device));
        return devices;
    });
}

std::optional<AudioDeviceInfo> QtAudioCapture::defaultInputDevice()
{
    return onCaptureThread([]() -> std::optional<AudioDeviceInfo> {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return std::nullopt;
        return infoOf(device);
    });
}

AudioCaptureStart QtAudioCapture::start(const QString& deviceId, AudioCaptureSink& sink)
{
    return onCaptureThread([&]() -> AudioCaptureStart {
        // The running capture ends even if the new one then fails.
        m_stream.reset();
        AudioCaptureStart result;

        QAudioDevice device;
        for (const QAudioDevice& candidate : QMediaDevices::audioInputs()) {
            if (candidate.id() == deviceId.toUtf8()) {
                device = candidate;
                break;
            }
        }
        if (device.isNull()) {
            result.error = AudioCaptureError::deviceNotFound;
            result.detail = QStringLiteral("the input device “%1” is not connected").arg(deviceId);
            return result;
        }

        QAudioFormat format;
        format.setSampleRate(kSpeechSampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        // The preferred format may have another rate, channel count or sample type; the converter
        // made from it evens that out.
        if (!device.isFormatSupported(format))
            format = device.preferredFormat();
        QString why;
        auto converter = AudioBlockConverter::make(format, &why);
        if (!converter) {
            result.error = AudioCaptureError::formatUnusable;
            result.detail = why;
            return result;
        }

        auto stream = std::make_unique<Stream>();
        stream->device = std::make_unique<ConvertingDevice>(std::move(converter), sink);
        stream->device->open(QIODevice::WriteOnly);
        stream->source = std::make_unique<QAudioSource>(device, format);
        // Has to be set before the start. For 16 kHz mono Int16, 100 ms is 1600 frames of 2 bytes,
        // or 3200 bytes.
        stream->source->setBufferSize(format.bytesForDuration(kSourceBufferMicroseconds));
        stream->source->start(stream->device.get());
        // QAudioSource::start returns no result for a given device, so the error and the state are
        // checked instead. On failure the local Stream takes down what was built.
        if (stream->source->error() != QAudio::NoError || stream->source->state() == QAudio::StoppedState) {
            result.error = AudioCaptureError::startFailed;
            result.detail = QStringLiteral("QAudio error %1").arg(int(stream->source->error()));
            return result;
        }
        m_stream = std::move(stream);
        result.deviceRate = format.sampleRate();
        result.deviceChannels = format.channelCount();
        return result;
    });
}

void QtAudioCapture::stop()
{
    onCaptureThread([this] { m_stream.reset(); });
}
