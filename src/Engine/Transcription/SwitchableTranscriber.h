#pragma once

#include "Engine/Transcriber.h"
#include "Engine/Transcription/MainTranscriptionModel.h"
#include "Platform/Foundation/RuntimeSettings.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

// Holds the Parakeet and the Whisper transcriber and hands every call to the one that
// MIRVANE_MAIN_MODEL names in the run's settings, or that Settings chose since (choose). A
// recording keeps the engine it began with through its transcription.
class SwitchableTranscriber final : public Transcriber
{
public:
    SwitchableTranscriber(std::unique_ptr<Transcriber> parakeet, std::unique_ptr<Transcriber> whisper,
        const RuntimeSettings& settings = {});
    ~SwitchableTranscriber() override;

    // The engine of the recordings that begin from now on, and of the calls without one.
    void choose(MainTranscriptionModel model);
    MainTranscriptionModel chosenModel() const { return m_model; }

    QString transcribe(const AudioSamples& samples, double sampleRate) override;
    TranscriptionResult transcribeHinted(const AudioSamples& samples, double sampleRate) override;
    // Only the chosen engine loads; the other is not touched.
    void prewarm() override;
    void warmUpPrimary() override;
    bool isWarm() const override;
    // Hands each recording to the listener of the engine chosen when it began.
    std::weak_ptr<RecordingListener> recordingListener() override;

private:
    class Listener;

    Transcriber& engine(MainTranscriptionModel model) const;
    Transcriber& chosen() const { return engine(m_model); }
    // The engine of the recording that ended last, once; else the chosen one.
    Transcriber& forTranscription();

    std::unique_ptr<Transcriber> m_parakeet;
    std::unique_ptr<Transcriber> m_whisper;
    std::atomic<MainTranscriptionModel> m_model;
    std::mutex m_mutex;
    std::optional<MainTranscriptionModel> m_recorded;
    std::shared_ptr<Listener> m_listener;
};
