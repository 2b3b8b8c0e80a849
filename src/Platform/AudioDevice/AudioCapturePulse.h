#pragma once

#include "Platform/AudioDevice/AudioCapture.h"

#include <memory>
#include <mutex>

// AudioCapture over libpulse (PulseAudio, and PipeWire's server for the same protocol). Every
// listing and every capture opens its own connection to the sound server, so a server that
// restarted under the running program is simply found again by the next call. The server
// converts to 16 kHz mono itself. Any thread may call in.
class AudioCapturePulse final : public AudioCapture
{
public:
    AudioCapturePulse();
    ~AudioCapturePulse() override;
    AudioCapturePulse(const AudioCapturePulse&) = delete;
    AudioCapturePulse& operator=(const AudioCapturePulse&) = delete;

    QList<AudioDeviceInfo> inputDevices() override;
    std::optional<AudioDeviceInfo> defaultInputDevice() override;
    AudioCaptureStart start(const QString& deviceId, AudioCaptureSink& sink) override;
    void stop() override;

    class Connection;
    class Stream;

private:
    // NOTE: guards m_stream; start and stop run one at a time.
    std::mutex m_mutex;
    std::unique_ptr<Stream> m_stream;
};
