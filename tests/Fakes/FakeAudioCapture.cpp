/*
 * Keeps the sink of the open stream behind one mutex, together with the rate and the records, so
 * that a test can feed a stream which another thread starts or stops. stop() and vanish() clear
 * the open sink, but a second pointer still remembers it for late blocks. Sinks are called with
 * the mutex held, so a sink must not call back into this object.
 */
#include "Fakes/FakeAudioCapture.h"

#include <QStringList>

QList<AudioDeviceInfo> FakeAudioCapture::inputDevices()
{
    std::lock_guard lock(m_mutex);
    return devices;
}

std::optional<AudioDeviceInfo> FakeAudioCapture::defaultInputDevice()
{
    std::lock_guard lock(m_mutex);
    return defaultDevice;
}

AudioCaptureStart FakeAudioCapture::start(const QString& deviceId, AudioCaptureSink& sink)
{
    std::lock_guard lock(m_mutex);
    m_started.append(deviceId);
    // A refused start clears both pointers, even after an earlier good one: nothing can be
    // delivered until a start succeeds.
    m_sink = nextStart.ok() ? &sink : nullptr;
    m_lastSink = m_sink;
    m_rate = nextStart.deviceRate;
    return nextStart;
}

void FakeAudioCapture::stop()
{
    std::lock_guard lock(m_mutex);
    m_sink = nullptr;
    ++m_stops;
}

bool FakeAudioCapture::deliver(const std::vector<float>& samples)
{
    return deliverDeviceAudio(samples, samples);
}

bool FakeAudioCapture::deliverDeviceAudio(const std::vector<float>& deviceChannel0, const std::vector<float>& samples)
{
    std::lock_guard lock(m_mutex);
    if (!m_sink)
        return false;
    // The block only points into the caller's vectors, which live as long as this call.
    AudioCaptureBlock block;
    block.deviceChannel0 = deviceChannel0.data();
    block.deviceFrames = qsizetype(deviceChannel0.size());
    block.deviceRate = m_rate;
    block.samples = samples.data();
    block.sampleCount = qsizetype(samples.size());
    m_sink->captured(block);
    return true;
}

bool FakeAudioCapture::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_sink != nullptr;
}

QStringList FakeAudioCapture::startedDevices() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

int FakeAudioCapture::stopCount() const
{
    std::lock_guard lock(m_mutex);
    return m_stops;
}

bool FakeAudioCapture::vanish(const QString& why)
{
    std::lock_guard lock(m_mutex);
    if (!m_sink)
        return false;
    // Cleared before the sink hears of it, so a second vanish() returns false.
    std::exchange(m_sink, nullptr)->captureLost(why);
    return true;
}

void FakeAudioCapture::deliverAfterStop(const std::vector<float>& samples)
{
    std::lock_guard lock(m_mutex);
    if (!m_lastSink)
        return;
    AudioCaptureBlock block;
    block.samples = samples.data();
    block.sampleCount = qsizetype(samples.size());
    m_lastSink->captured(block);
}
