#pragma once

#include "Engine/AudioSamples.h"
#include "Engine/Transcription/ConfidenceWord.h"

#include <QString>

#include <vector>

// The second ear as the Parakeet pass uses it: another engine's opinion on the words the
// first one was unsure of.
class TranscriptRechecker
{
public:
    virtual ~TranscriptRechecker() = default;

    // Starts the model load when the second ear is switched on; returns at once.
    virtual void prewarmIfEnabled() = 0;
    // The final text: `current` (the booster's text) with shaky words replaced, or `current`
    // itself. Never fails. `samples` are what the decode ran on, lead-in included.
    virtual QString rescue(const QString& raw, const QString& current, const std::vector<ConfidenceWord>& words,
        const AudioSamples& samples)
        = 0;
};
