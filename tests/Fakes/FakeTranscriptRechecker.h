#pragma once

#include "Engine/Transcription/TranscriptRechecker.h"

#include <atomic>

// Keeps what it was asked to recheck and answers `answer`, or the current text when no answer
// is set.
class FakeTranscriptRechecker final : public TranscriptRechecker
{
public:
    void prewarmIfEnabled() override { ++prewarmCalls; }

    QString rescue(const QString& raw, const QString& current, const std::vector<ConfidenceWord>&,
        const AudioSamples& samples) override
    {
        ++rescueCalls;
        seenRaw = raw;
        seenCurrent = current;
        seenSampleCount = samples.size();
        return answer.isNull() ? current : answer;
    }

    QString answer;
    std::atomic<int> prewarmCalls = 0;
    std::atomic<int> rescueCalls = 0;
    QString seenRaw;
    QString seenCurrent;
    size_t seenSampleCount = 0;
};
