#pragma once

#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperTranscript.h"

#include <span>
#include <vector>

// What a WhisperStream asks of a recognizer: one utterance's decode after the text before it, and
// the recognition that a transcript makes.
class WhisperUtteranceDecoder
{
public:
    virtual ~WhisperUtteranceDecoder() = default;

    // Throws CancelledError when the current task is cancelled.
    virtual WhisperTranscript transcribe(
        std::span<const float> samples, const QString& language, std::span<const int> previousText)
        = 0;
    virtual void releaseMemory() = 0;
    virtual Recognition recognition(const WhisperTranscript& transcript) const = 0;
    // Throws SpeechEngineError for a language the model lacks.
    virtual std::vector<int> startSequence(const QString& language) const = 0;
};
