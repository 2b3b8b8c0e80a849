#pragma once

#include "Platform/AudioDevice/AudioDeviceInfo.h"

#include <QList>
#include <QString>

#include <optional>

// One block of captured audio, handed to the sink on the capture thread. The pointers are only
// valid during the call.
struct AudioCaptureBlock
{
    // Channel 0 as the device delivered it, before any conversion (for level metering).
    const float* deviceChannel0 = nullptr;
    qsizetype deviceFrames = 0;
    double deviceRate = 0.0;
    // The same audio as 16 kHz mono 32-bit float.
    const float* samples = nullptr;
    qsizetype sampleCount = 0;
};

// Receives the captured audio. NOTE: called on the capture thread; it must not block for long.
class AudioCaptureSink
{
public:
    virtual ~AudioCaptureSink() = default;
    virtual void captured(const AudioCaptureBlock& block) = 0;
    // The running stream ended on its own: the device or the sound server went away. Called at
    // most once per start, on the capture thread; no block follows it.
    virtual void captureLost(const QString& why) = 0;
};

enum class AudioCaptureError {
    // The device is not (or no longer) connected.
    deviceNotFound,
    // The device offers no usable format, or no converter could be made for it.
    formatUnusable,
    // The sound server refused to open or start the stream.
    startFailed,
};

// How a start ended: the device's own format when it runs, or why it does not.
struct AudioCaptureStart
{
    std::optional<AudioCaptureError> error;
    // Readable detail of the error.
    QString detail;
    double deviceRate = 0.0;
    int deviceChannels = 0;

    bool ok() const { return !error.has_value(); }
};

// The machine's audio inputs and one capture stream at a time. Captured audio arrives as
// 16 kHz mono float whatever the device delivers.
class AudioCapture
{
public:
    virtual ~AudioCapture() = default;

    // Input devices in the sound server's order; monitors of outputs are not among them.
    virtual QList<AudioDeviceInfo> inputDevices() = 0;
    // The sound server's default input, if it has one.
    virtual std::optional<AudioDeviceInfo> defaultInputDevice() = 0;
    // Opens the device with this id and starts feeding `sink`; returns once audio flows or with
    // why it cannot. A capture that is still running is stopped first.
    virtual AudioCaptureStart start(const QString& deviceId, AudioCaptureSink& sink) = 0;
    // Stops the capture; once it returns the sink is called no more. Harmless when stopped.
    virtual void stop() = 0;
};
