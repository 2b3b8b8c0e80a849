#pragma once

#include "Platform/AudioDevice/AudioCapture.h"

#include <mutex>
#include <vector>

// An audio system whose devices and start results the test sets, and whose open stream the test
// feeds by hand with deliver(). It records every start and stop.
class FakeAudioCapture final : public AudioCapture
{
public:
    QList<AudioDeviceInfo> devices;
    std::optional<AudioDeviceInfo> defaultDevice;
    // What the next starts answer; ok by default, at 16 kHz mono.
    AudioCaptureStart nextStart {std::nullopt, {}, 16000.0, 1};

    QList<AudioDeviceInfo> inputDevices() override;
    std::optional<AudioDeviceInfo> defaultInputDevice() override;
    AudioCaptureStart start(const QString& deviceId, AudioCaptureSink& sink) override;
    void stop() override;

    // Hands samples to the open stream as one block; false when no stream is open. deliver()
    // uses the same samples as the device audio; the other gives device audio (at the rate of
    // the last start) of its own.
    bool deliver(const std::vector<float>& samples);
    bool deliverDeviceAudio(const std::vector<float>& deviceChannel0, const std::vector<float>& samples);
    // A block the device had under way when it was stopped, handed to the last stream's sink.
    void deliverAfterStop(const std::vector<float>& samples);
    // The sound server goes away under the open stream: its sink hears of the loss, and the
    // stream delivers no more. False when no stream is open.
    bool vanish(const QString& why);

    bool isOpen() const;
    QStringList startedDevices() const;
    int stopCount() const;

private:
    mutable std::mutex m_mutex;
    AudioCaptureSink* m_sink = nullptr;
    AudioCaptureSink* m_lastSink = nullptr;
    double m_rate = 16000.0;
    QStringList m_started;
    int m_stops = 0;
};
