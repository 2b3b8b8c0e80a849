#pragma once

#include "Engine/Transcriber.h"
#include "support/Gate.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

// A speech engine that answers what the test set, optionally held at a gate, and records what
// it was given. Set the fields before the dictation that uses them.
class FakeTranscriber final : public Transcriber
{
public:
    TranscriptionResult result;
    // Thrown as a MirvaneError by transcribeHinted / warmUpPrimary when set.
    std::optional<QString> error;
    std::optional<QString> warmUpError;
    Gate* transcribeGate = nullptr;
    Gate* warmUpGate = nullptr;
    // A decode that ends only when its task is stopped, as a long one does between its steps.
    std::atomic<bool> decodesUntilStopped {false};
    std::atomic<bool> warm {true};
    // What recordingListener() hands out; none when null.
    std::shared_ptr<RecordingListener> listener;

    QString transcribe(const AudioSamples& samples, double sampleRate) override;
    TranscriptionResult transcribeHinted(const AudioSamples& samples, double sampleRate) override;
    void prewarm() override { ++m_prewarms; }
    void warmUpPrimary() override;
    bool isWarm() const override { return warm; }
    std::weak_ptr<RecordingListener> recordingListener() override { return listener; }

    int transcribeCount() const;
    AudioSamples lastSamples() const;
    double lastSampleRate() const;
    int prewarmCount() const { return m_prewarms; }
    int warmUpCount() const { return m_warmUps; }

private:
    mutable std::mutex m_mutex;
    int m_transcribes = 0;
    AudioSamples m_lastSamples;
    double m_lastRate = 0;
    std::atomic<int> m_prewarms {0};
    std::atomic<int> m_warmUps {0};
};
