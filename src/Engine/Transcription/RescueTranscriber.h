#pragma once

#include "Engine/DictationMode.h"
#include "Engine/Transcriber.h"
#include "Platform/Foundation/RuntimeSettings.h"

#include <memory>

class CloudTranscription;
class TaskScope;

// The transcriber the dictation coordinator holds. On device it hands every call to the
// primary (the switchable transcriber). In fast mode, which the application never enters, it
// lets the cloud rescue the local result: when the local engine fails, when it is still busy
// after a deadline (then both race), and when its sentence confidence is low.
class RescueTranscriber final : public Transcriber
{
public:
    // NOTE: the application passes no mode: it always runs on device. `settings` give the fast
    // mode's confidence threshold and deadline.
    RescueTranscriber(std::unique_ptr<Transcriber> primary, std::unique_ptr<CloudTranscription> cloud, TaskScope& tasks,
        DictationMode mode = DictationMode::onDevice, const RuntimeSettings& settings = {});
    ~RescueTranscriber() override;

    QString transcribe(const AudioSamples& samples, double sampleRate) override;
    TranscriptionResult transcribeHinted(const AudioSamples& samples, double sampleRate) override;
    void prewarm() override;
    void warmUpPrimary() override;
    bool isWarm() const override;
    std::weak_ptr<RecordingListener> recordingListener() override;

    // Fast mode: a sentence confidence below this asks the cloud for a second opinion
    // (MIRVANE_RESCUE_CONFIDENCE's text when a finite number, else 0.6).
    static float confidenceThreshold(const std::optional<QString>& text);
    // Fast mode: seconds the local engine may run before the cloud joins the race
    // (MIRVANE_RESCUE_DEADLINE's text when a finite number not below zero, else 2.5).
    static double hedgeDeadline(const std::optional<QString>& text);

private:
    TranscriptionResult transcribeFast(const AudioSamples& samples, double sampleRate);

    std::shared_ptr<Transcriber> m_primary;
    std::shared_ptr<CloudTranscription> m_cloud;
    TaskScope& m_tasks;
    DictationMode m_mode;
    float m_confidenceThreshold;
    double m_hedgeDeadline;
};
