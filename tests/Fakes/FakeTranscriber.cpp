/*
 * Records what a decode was given under the mutex, then goes through the gate, the stop wait and
 * the error in that order before it answers the set result.
 */
#include "Fakes/FakeTranscriber.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Task.h"

#include <condition_variable>

QString FakeTranscriber::transcribe(const AudioSamples& samples, double sampleRate)
{
    return transcribeHinted(samples, sampleRate).text;
}

TranscriptionResult FakeTranscriber::transcribeHinted(const AudioSamples& samples, double sampleRate)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_transcribes;
        m_lastSamples = samples;
        m_lastRate = sampleRate;
    }
    if (transcribeGate)
        transcribeGate->pass();
    if (decodesUntilStopped) {
        std::mutex mutex;
        std::condition_variable_any stopped;
        std::unique_lock lock(mutex);
        // The predicate is never true, so the wait ends only when a stop is requested on the task
        // running this decode.
        stopped.wait(lock, CurrentTask::stopToken(), [] { return false; });
        CurrentTask::checkCancellation();
    }
    if (error)
        throw MirvaneError(*error);
    return result;
}

void FakeTranscriber::warmUpPrimary()
{
    ++m_warmUps;
    if (warmUpGate)
        warmUpGate->pass();
    if (warmUpError)
        throw MirvaneError(*warmUpError);
    // Reached only without a warm-up error, so a failed warm-up is counted but leaves `warm` as it
    // was.
    warm = true;
}

int FakeTranscriber::transcribeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_transcribes;
}

AudioSamples FakeTranscriber::lastSamples() const
{
    std::lock_guard lock(m_mutex);
    return m_lastSamples;
}

double FakeTranscriber::lastSampleRate() const
{
    std::lock_guard lock(m_mutex);
    return m_lastRate;
}
