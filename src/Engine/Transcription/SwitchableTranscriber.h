#pragma once

#include "Engine/Transcriber.h"
#include "Engine/Transcription/MainTranscriptionModel.h"
#include "Platform/Foundation/RuntimeSettings.h"

#include <memory>

// Holds the Parakeet and the Whisper transcriber and hands every call to the one that
// MIRVANE_MAIN_MODEL names in the run's settings, so the engine can be chosen per launch.
class SwitchableTranscriber final : public Transcriber
{
public:
    SwitchableTranscriber(std::unique_ptr<Transcriber> parakeet, std::unique_ptr<Transcriber> whisper,
        const RuntimeSettings& settings = {});

    QString transcribe(const AudioSamples& samples, double sampleRate) override;
    TranscriptionResult transcribeHinted(const AudioSamples& samples, double sampleRate) override;
    // Only the chosen engine loads; the other is not touched.
    void prewarm() override;
    void warmUpPrimary() override;
    bool isWarm() const override;
    std::weak_ptr<RecordingListener> recordingListener() override;

private:
    Transcriber& chosen() const;

    std::unique_ptr<Transcriber> m_parakeet;
    std::unique_ptr<Transcriber> m_whisper;
    MainTranscriptionModel m_model;
};
