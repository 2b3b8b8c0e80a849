#pragma once

#include "Platform/Speech/Ctc/CtcAcousticModel.h"
#include "Platform/Speech/SpeechEngine.h"

#include <QString>

#include <atomic>

// A CTC network that hears what the test set: the same log-probabilities whatever the samples.
// Records how many passes it made.
class FakeCtcAcousticModel final : public CtcAcousticModel
{
public:
    explicit FakeCtcAcousticModel(int tokenCount)
        : m_tokenCount(tokenCount)
    {
    }

    int tokenCount() const override { return m_tokenCount; }

    CtcLogProbs logProbs(std::span<const float> samples) override
    {
        ++passes;
        heardSamples = samples.size();
        if (!error.isEmpty())
            throw SpeechEngineError(error);
        return heard;
    }

    CtcLogProbs heard;
    QString error;
    std::atomic<int> passes = 0;
    std::atomic<size_t> heardSamples = 0;

private:
    int m_tokenCount;
};
