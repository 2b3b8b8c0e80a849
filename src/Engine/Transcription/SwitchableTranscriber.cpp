#include "Engine/Transcription/SwitchableTranscriber.h"

SwitchableTranscriber::SwitchableTranscriber(
    std::unique_ptr<Transcriber> parakeet, std::unique_ptr<Transcriber> whisper, const RuntimeSettings& settings)
    : m_parakeet(std::move(parakeet))
    , m_whisper(std::move(whisper))
    , m_model(mainTranscriptionModel(settings.mainModel))
{
}

Transcriber& SwitchableTranscriber::chosen() const
{
    return m_model == MainTranscriptionModel::whisper ? *m_whisper : *m_parakeet;
}

QString SwitchableTranscriber::transcribe(const AudioSamples& samples, double sampleRate)
{
    return chosen().transcribe(samples, sampleRate);
}

TranscriptionResult SwitchableTranscriber::transcribeHinted(const AudioSamples& samples, double sampleRate)
{
    return chosen().transcribeHinted(samples, sampleRate);
}

void SwitchableTranscriber::prewarm()
{
    chosen().prewarm();
}

void SwitchableTranscriber::warmUpPrimary()
{
    chosen().warmUpPrimary();
}

bool SwitchableTranscriber::isWarm() const
{
    return chosen().isWarm();
}

std::weak_ptr<RecordingListener> SwitchableTranscriber::recordingListener()
{
    return chosen().recordingListener();
}
