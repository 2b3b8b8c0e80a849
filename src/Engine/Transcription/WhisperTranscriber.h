#pragma once

#include "Engine/Transcriber.h"
#include "Platform/Foundation/RuntimeSettings.h"

#include <memory>

class ModelDownloads;
class SpeechEngine;
class TaskScope;

// The alternative recognizer, chosen with MIRVANE_MAIN_MODEL=whisper: the plain transcript of
// the Whisper model named by MIRVANE_WHISPER_MODEL, without hints or confidence. The model
// loads once, into the Whisper model folder; a model whose weights are not here is replaced by
// the largest one here while `downloads` (when given) fetches it, and the next dictation after
// it landed runs on it. Settings may choose another model while it runs (setModel).
class WhisperTranscriber final : public Transcriber
{
public:
    // `settings` name the model.
    WhisperTranscriber(SpeechEngine& engine, TaskScope& tasks, const RuntimeSettings& settings = {},
        ModelDownloads* downloads = nullptr);
    ~WhisperTranscriber() override;
    WhisperTranscriber(const WhisperTranscriber&) = delete;
    WhisperTranscriber& operator=(const WhisperTranscriber&) = delete;

    // From now on the named model hears; it loads at the next prewarm or dictation, and a
    // dictation already under way finishes on the one it has.
    void setModel(const QString& name);

    // The samples must already be 16 kHz mono; the sample rate is not used.
    QString transcribe(const AudioSamples& samples, double sampleRate) override;
    void prewarm() override;
    void warmUpPrimary() override;
    bool isWarm() const override;

    // MIRVANE_WHISPER_MODEL's text when set (any text, passed on as it is), else
    // "distil-whisper_distil-large-v3_turbo".
    static QString modelName(const std::optional<QString>& text);

private:
    struct Shared;

    std::shared_ptr<Shared> m_shared;
};
