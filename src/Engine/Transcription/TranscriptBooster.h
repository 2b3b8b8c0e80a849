#pragma once

#include "Engine/AudioSamples.h"
#include "Engine/Transcription/ConfidenceWord.h"
#include "Platform/Speech/SpeechEngine.h"

#include <QString>

#include <vector>

// The custom-word booster as the Parakeet pass uses it: a second look at the audio that puts
// the user's custom words where the transcript misheard them.
class TranscriptBooster
{
public:
    virtual ~TranscriptBooster() = default;

    // Starts the booster's model load when the user has custom words; returns at once.
    virtual void prewarm() = 0;
    // The transcript with the accepted replacements, or the transcript itself. Never fails.
    // `samples` are what the decode ran on, lead-in included.
    virtual QString boost(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
        const AudioSamples& samples, const std::vector<ConfidenceWord>& words)
        = 0;
};
