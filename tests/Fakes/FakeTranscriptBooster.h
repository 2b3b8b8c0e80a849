#pragma once

#include "Engine/Transcription/TranscriptBooster.h"

#include <atomic>

// Keeps what it was asked to boost and answers `answer`, or the transcript as it came when
// no answer is set. With `listens` it listens to recordings, counting what it heard and how
// many of its listenings are still there.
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

    class Listening final : public TranscriptBooster::Listening
    {
    public:
        explicit Listening(FakeTranscriptBooster& booster)
            : m_booster(booster)
        {
            ++m_booster.openListenings;
        }
        ~Listening() override { --m_booster.openListenings; }
        void feed(std::span<const float> samples) override { m_booster.heardSampleCount += qsizetype(samples.size()); }
        void heardWords(std::span<const TokenTiming> tokens, size_t settled) override
        {
            ++m_booster.heardWordsCalls;
            m_booster.heardWordCount = qsizetype(tokens.size());
            m_booster.settledWordCount = qsizetype(settled);
        }
        void finish() override { ++m_booster.finishedListenings; }

    private:
        FakeTranscriptBooster& m_booster;
    };

    std::unique_ptr<TranscriptBooster::Listening> listen() override
    {
        if (!listens)
            return nullptr;
        return std::make_unique<Listening>(*this);
    }

    QString boostHeard(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
        const AudioSamples& samples, const std::vector<ConfidenceWord>& words,
        TranscriptBooster::Listening& listening) override
    {
        ++heardBoostCalls;
        return TranscriptBooster::boostHeard(transcript, tokenTimings, samples, words, listening);
    }

    QString answer;
    std::atomic<bool> listens = false;
    std::atomic<qsizetype> heardSampleCount = 0;
    std::atomic<int> finishedListenings = 0;
    std::atomic<int> openListenings = 0;
    std::atomic<int> heardWordsCalls = 0;
    std::atomic<qsizetype> heardWordCount = 0;
    std::atomic<qsizetype> settledWordCount = 0;
    std::atomic<int> heardBoostCalls = 0;
    std::atomic<int> prewarmCalls = 0;
    std::atomic<int> boostCalls = 0;
    QString seenTranscript;
    std::vector<TokenTiming> seenTokens;
    size_t seenSampleCount = 0;
    std::vector<ConfidenceWord> seenWords;
};
