#pragma once

#include "Engine/Transcriber.h"
#include "Engine/Transcription/CloudTranscription.h"
#include "Platform/Foundation/Error.h"
#include "support/Gate.h"

#include <atomic>
#include <memory>

class ScriptedError : public MirvaneError
{
public:
    using MirvaneError::MirvaneError;
};

// A transcriber whose answers the test writes; it counts every call by kind.
class ScriptedTranscriber final : public Transcriber
{
public:
    QString transcribe(const AudioSamples& samples, double sampleRate) override
    {
        return transcribeHinted(samples, sampleRate).text;
    }

    TranscriptionResult transcribeHinted(const AudioSamples&, double) override
    {
        // Counted before the gate and the error, so a call that is still waiting or goes on to
        // throw is counted too.
        ++transcribeCalls;
        if (gate)
            gate->pass();
        if (!error.isEmpty())
            throw ScriptedError(error);
        return result;
    }

    void prewarm() override { ++prewarmCalls; }

    void warmUpPrimary() override
    {
        ++warmUpCalls;
        if (!warmUpError.isEmpty())
            throw ScriptedError(warmUpError);
    }

    bool isWarm() const override { return warm; }

    TranscriptionResult result;
    QString error;
    QString warmUpError;
    bool warm = false;
    // Shared: a race may leave the local pass waiting here after the test has returned.
    std::shared_ptr<Gate> gate;
    std::atomic<int> transcribeCalls = 0;
    std::atomic<int> prewarmCalls = 0;
    std::atomic<int> warmUpCalls = 0;
};

class ScriptedCloud final : public CloudTranscription
{
public:
    QString transcribe(const AudioSamples&, double) override
    {
        ++calls;
        // Checked after counting, so failed calls show up in the count as well.
        if (!error.isEmpty())
            throw ScriptedError(error);
        return text;
    }

    QString text;
    QString error;
    std::atomic<int> calls = 0;
};
