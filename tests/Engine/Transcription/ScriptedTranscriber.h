#pragma once

#include "Engine/Transcriber.h"
#include "Engine/Transcription/CloudTranscription.h"
#include "Platform/Foundation/Error.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

// Holds a caller until the test opens it.
class Gate
{
public:
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_condition.notify_all();
    }

    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_condition.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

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
    Gate* gate = nullptr;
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
        if (!error.isEmpty())
            throw ScriptedError(error);
        return text;
    }

    QString text;
    QString error;
    std::atomic<int> calls = 0;
};
