#pragma once

#include "Engine/Transcription/TranscriptBooster.h"
#include "support/Gate.h"

#include <atomic>
#include <mutex>

// Keeps what it was asked to boost and answers `answer`, or the transcript as it came when
// no answer is set. With `listens` it listens to recordings, counting what it heard and how
// many of its listenings are still there; once fed, they say they heard the terms of `heard`. A
// listen waits at `listenGate` when one is set.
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
        void feed(std::span<const float> samples) override
        {
            m_booster.heardSampleCount += qsizetype(samples.size());
            m_fed = true;
        }
        void heardWords(std::span<const TokenTiming> tokens, size_t settled) override
        {
            ++m_booster.heardWordsCalls;
            m_booster.heardWordCount = qsizetype(tokens.size());
            m_booster.settledWordCount = qsizetype(settled);
        }
        void finish() override { ++m_booster.finishedListenings; }
        QStringList heardTerms() const override { return m_fed ? m_booster.heardTerms() : QStringList {}; }

    private:
        FakeTranscriptBooster& m_booster;
        bool m_fed = false;
    };

    std::unique_ptr<TranscriptBooster::Listening> listen() override
    {
        if (listenGate)
            listenGate->pass();
        if (!listens)
            return nullptr;
        return std::make_unique<Listening>(*this);
    }

    QString boostHeard(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
        const AudioSamples& samples, const std::vector<ConfidenceWord>& words,
        TranscriptBooster::Listening& listening) override
    {
        ++heardBoostCalls;
        boostedListening = &listening;
        return TranscriptBooster::boostHeard(transcript, tokenTimings, samples, words, listening);
    }

    void setHeard(const QStringList& terms)
    {
        const std::lock_guard lock(m_mutex);
        m_heard = terms;
    }
    QStringList heardTerms() const
    {
        const std::lock_guard lock(m_mutex);
        return m_heard;
    }

    QString answer;
    std::atomic<bool> listens = false;
    Gate* listenGate = nullptr;
    std::atomic<qsizetype> heardSampleCount = 0;
    std::atomic<int> finishedListenings = 0;
    std::atomic<int> openListenings = 0;
    std::atomic<int> heardWordsCalls = 0;
    std::atomic<qsizetype> heardWordCount = 0;
    std::atomic<qsizetype> settledWordCount = 0;
    std::atomic<int> heardBoostCalls = 0;
    // The listening of the last heard boost.
    std::atomic<const TranscriptBooster::Listening*> boostedListening = nullptr;
    std::atomic<int> prewarmCalls = 0;
    std::atomic<int> boostCalls = 0;
    QString seenTranscript;
    std::vector<TokenTiming> seenTokens;
    size_t seenSampleCount = 0;
    std::vector<ConfidenceWord> seenWords;

private:
    mutable std::mutex m_mutex;
    QStringList m_heard;
};
