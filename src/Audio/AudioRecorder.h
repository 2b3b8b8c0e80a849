#pragma once

#include "Engine/AudioSamples.h"
#include "Engine/RecordingListener.h"
#include "Platform/AudioDevice/AudioCapture.h"
#include "Platform/Foundation/LifetimeGuard.h"
#include "Platform/Foundation/SerialQueue.h"

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

class AudioInputDevices;
class Clock;
class MainQueue;

// Captures the microphone as 16 kHz mono float samples, kept in memory until the recording
// stops, and publishes a 0…1 input level about twelve times a second.
//
// Starts and stops run on the lifecycle queue in the order they are called. Every start makes
// a new recording with its own tag; a stop names the recording it ends and does nothing to a
// later one, and a start first closes whatever stream is still open. So a stop that arrives
// late (after a cancel and a fresh start) cannot take the new recording's samples.
class AudioRecorder final : private AudioCaptureSink
{
public:
    using Tag = quint64;

    struct PendingStart
    {
        Tag tag;
        // Ready once the stream runs; holds the RecorderError when it could not start.
        std::future<void> started;
    };

    AudioRecorder(AudioCapture& capture, AudioInputDevices& devices, MainQueue& mainQueue, Clock& clock);
    ~AudioRecorder() override;
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Receives each level on the main thread. NOTE: set it on the main thread before the first
    // start; a start decides whether levels are computed at all.
    std::function<void(float)> onLevel;

    // Told on the main thread that the microphone went away (the device or the sound server)
    // while recording `tag` ran; what it captured before is kept for its stop. NOTE: set it on
    // the main thread before the first start.
    std::function<void(Tag)> onInputLost;

    // Hears every recording as it is made. NOTE: set it on the main thread before the first
    // start. Held weakly: a listener that is gone hears nothing.
    void setListener(std::weak_ptr<RecordingListener> listener);

    // Samples captured since the current recording started.
    qsizetype capturedSampleCount() const;

    // Waits for the start on the calling thread; throws RecorderError.
    void start();
    // Stops whatever runs and returns its samples (none when nothing ran).
    AudioSamples stop();

    PendingStart startAsync();
    // Stops recording `tag` for a caller that discards it (a cancel, a press too short): the
    // listener hears it ended unkept. Its samples all the same; empty when that recording is no
    // longer the current one.
    std::future<AudioSamples> stopAsync(Tag tag);
    // On a worker: keeps capturing for `tailSeconds` (less if the current task is cancelled),
    // then stops recording `tag` and returns its samples, to be transcribed.
    AudioSamples stop(double tailSeconds, Tag tag);

    // The level for a window's rms: -50 dBFS and below give 0, -10 dBFS and above 1, linear in
    // decibels between.
    static float levelForRms(float rms);

private:
    void startRecording(Tag tag);
    AudioSamples stopRecording(std::optional<Tag> tag, bool kept);
    std::shared_ptr<RecordingListener> listener() const;
    void captured(const AudioCaptureBlock& block) override;
    void captureLost(const QString& why) override;

    AudioCapture& m_capture;
    AudioInputDevices& m_devices;
    MainQueue& m_mainQueue;
    Clock& m_clock;
    std::atomic<Tag> m_nextTag {0};

    // Lifecycle queue only.
    std::optional<Tag> m_current;

    mutable std::mutex m_bufferMutex;
    AudioSamples m_buffer;
    // The recording the buffer belongs to.
    Tag m_bufferTag = 0;
    // Blocks are kept only between a start and its stop: the device may still deliver one after
    // it was stopped, which would count as the next recording's audio before that one starts.
    bool m_accepting = false;

    std::weak_ptr<RecordingListener> m_listener;
    // Set by a start before the stream runs; then touched only by the capture callback, until
    // the stop that has stopped the stream.
    std::shared_ptr<RecordingListener> m_hearing;
    // Set by a start before the stream runs; then touched only by the capture callback.
    bool m_metering = false;
    float m_levelSum = 0.0f;
    qint64 m_levelFrames = 0;

    // Level calls posted to the main queue check it, so none runs after the recorder is gone.
    LifetimeGuard m_lifetime;
    // NOTE: declared last so that it is finished before anything it uses is destroyed.
    SerialQueue m_lifecycleQueue {QStringLiteral("mirvane.audio-recorder.lifecycle")};
};
