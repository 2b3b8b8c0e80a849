#pragma once

#include "Platform/AudioDevice/AudioCapture.h"

#include <QThread>

#include <memory>

// AudioCapture over Qt Multimedia, which speaks to PulseAudio (PipeWire serves the same API).
// A capture thread of its own hosts the stream and every other Qt Multimedia call; the public
// functions hand their work to it and wait, so they may be called from any other thread.
// The device is asked for 16 kHz mono directly and converted only when it cannot give that.
class QtAudioCapture final : public AudioCapture
{
public:
    QtAudioCapture();
    ~QtAudioCapture() override;
    QtAudioCapture(const QtAudioCapture&) = delete;
    QtAudioCapture& operator=(const QtAudioCapture&) = delete;

    QList<AudioDeviceInfo> inputDevices() override;
    std::optional<AudioDeviceInfo> defaultInputDevice() override;
    AudioCaptureStart start(const QString& deviceId, AudioCaptureSink& sink) override;
    void stop() override;

private:
    class Stream;

    template <typename F> auto onCaptureThread(F fn) -> decltype(fn());

    QThread m_thread;
    std::unique_ptr<QObject> m_context;
    // NOTE: created, used and destroyed on the capture thread only.
    std::unique_ptr<Stream> m_stream;
};
