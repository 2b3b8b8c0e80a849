#pragma once

#include "Engine/Transcription/CloudTranscription.h"
#include "Platform/Foundation/Error.h"

#include <atomic>

// A hosted service that answers `text`, or fails with `error` when it is set; it counts calls.
class FakeCloudTranscription final : public CloudTranscription
{
public:
    QString transcribe(const AudioSamples&, double) override
    {
        ++calls;
        if (!error.isEmpty())
            throw MirvaneError(error);
        return text;
    }

    QString text;
    QString error;
    std::atomic<int> calls = 0;
};
