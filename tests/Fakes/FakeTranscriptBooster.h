#pragma once

#include "Engine/Transcription/TranscriptBooster.h"

#include <atomic>

// Keeps what it was asked to boost and answers `answer`, or the transcript as it came when
// no answer is set.
class FakeTranscriptBooster final : public TranscriptBooster
{
public:
    void prewarm() override { ++prewarmCalls; }

    QString boost(const QString& transcript, const std::vector<TokenTiming>& tokenTimings, const AudioSamples& samples,
        const std::vector<ConfidenceWord>& words) override
    {
        ++boostCalls;
        seenTranscript = transcript;
        seenTokens = tokenTimings;
        seenSampleCount = samples.size();
        seenWords = words;
        return answer.isNull() ? transcript : answer;
    }

    QString answer;
    std::atomic<int> prewarmCalls = 0;
    std::atomic<int> boostCalls = 0;
    QString seenTranscript;
    std::vector<TokenTiming> seenTokens;
    size_t seenSampleCount = 0;
    std::vector<ConfidenceWord> seenWords;
};
