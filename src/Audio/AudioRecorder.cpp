/*
 * Gathers microphone blocks into a mutex-guarded buffer and hands that buffer over when the
 * recording stops. Starts and stops run one at a time on the lifecycle queue, while the capture
 * callback runs beside them and shares the buffer, its tag and m_accepting with them under
 * m_bufferMutex. The listener and the level sums take no lock, because a start sets them before
 * the stream runs. Levels and the loss of the device leave through the main queue.
 */
#include "Audio/AudioRecorder.h"

#include "Audio/AudioInputDevices.h"
#include "Audio/RecorderError.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/Task.h"

#include <algorithm>
#include <cmath>

namespace {

// Room for five minutes, reserved at each start so the capture callback does not grow the
// buffer; the pages are only touched as audio arrives.
constexpr std::size_t kReservedSamples = std::size_t(kSpeechSampleRate) * 300;
// Seconds of device audio per published level.
constexpr double kLevelWindowSeconds = 0.085;

} // namespace

AudioRecorder::AudioRecorder(AudioCapture& capture, AudioInputDevices& devices, MainQueue& mainQueue, Clock& clock)
    : m_capture(capture)
    , m_devices(devices)
    , m_mainQueue(mainQueue)
    , m_clock(clock)
{
}

AudioRecorder::~AudioRecorder()
{
    m_lifecycleQueue.sync([this] { stopRecording(std::nullopt, false); });
}

void AudioRecorder::setListener(std::weak_ptr<RecordingListener> listener)
{
    m_lifecycleQueue.sync([this, &listener] { m_listener = std::move(listener); });
}

std::shared_ptr<RecordingListener> AudioRecorder::listener() const
{
    return m_listener.lock();
}

qsizetype AudioRecorder::capturedSampleCount() const
{
    std::lock_guard lock(m_bufferMutex);
    return qsizetype(m_buffer.size());
}

void AudioRecorder::start()
{
    const Tag tag = ++m_nextTag;
    m_lifecycleQueue.sync([this, tag] { startRecording(tag); });
}

AudioSamples AudioRecorder::stop()
{
    return m_lifecycleQueue.sync([this] { return stopRecording(std::nullopt, true); });
}

AudioRecorder::PendingStart AudioRecorder::startAsync()
{
    // The tag is known before the start has run, so a caller can queue stopAsync(tag) straight
    // away and it takes effect after this start.
    const Tag tag = ++m_nextTag;
    return PendingStart {tag, m_lifecycleQueue.submit([this, tag] { startRecording(tag); })};
}

std::future<AudioSamples> AudioRecorder::stopAsync(Tag tag)
{
    return m_lifecycleQueue.submit([this, tag] { return stopRecording(tag, false); });
}

AudioSamples AudioRecorder::stop(double tailSeconds, Tag tag)
{
    // The wait is on the calling thread, so other starts and stops can still run; the tag then
    // keeps this stop from ending a recording that began meanwhile.
    if (tailSeconds > 0)
        CurrentTask::sleep(m_clock, tailSeconds);
    return m_lifecycleQueue.submit([this, tag] { return stopRecording(tag, true); }).get();
}

void AudioRecorder::startRecording(Tag tag)
{
    // A stream left open by a recording nobody stopped would keep the microphone busy.
    if (m_current)
        stopRecording(std::nullopt, false);
    {
        AudioSamples fresh;
        fresh.reserve(kReservedSamples);
        std::lock_guard lock(m_bufferMutex);
        m_buffer = std::move(fresh);
        m_bufferTag = tag;
        // Blocks must be accepted before m_capture.start(), or those delivered while it is still
        // returning would be lost.
        m_accepting = true;
    }
    m_metering = static_cast<bool>(onLevel);
    m_levelSum = 0.0f;
    m_levelFrames = 0;

    const auto device = m_devices.inputDevice();
    if (!device)
        throw RecorderError(RecorderError::Kind::noInputDevice);
    m_hearing = listener();
    if (m_hearing)
        m_hearing->recordingBegan();
    const AudioCaptureStart started = m_capture.start(device->uid, *this);
    if (!started.ok()) {
        // m_current is still empty, so no later stop would close this attempt; it is closed here,
        // and the listener that heard the beginning also hears the end.
        m_capture.stop();
        if (m_hearing)
            std::exchange(m_hearing, nullptr)->recordingEnded(false);
        switch (*started.error) {
        case AudioCaptureError::deviceNotFound:
            throw RecorderError(RecorderError::Kind::noInputDevice, started.detail);
        case AudioCaptureError::formatUnusable:
            throw RecorderError(RecorderError::Kind::converterUnavailable, started.detail);
        case AudioCaptureError::startFailed:
            mlog(QStringLiteral("microphone setup failed (%1)").arg(started.detail));
            throw RecorderError(RecorderError::Kind::engineStartFailed, started.detail);
        }
    }
    m_current = tag;
}

AudioSamples AudioRecorder::stopRecording(std::optional<Tag> tag, bool kept)
{
    // With recording 2 running, a late stop for tag 1 returns here before m_accepting is touched.
    // A stop without a tag ends whatever runs.
    if (tag && tag != m_current)
        return {};
    {
        // Refusing blocks first keeps audio delivered during shutdown out of the result. The lock
        // is dropped before m_capture.stop(), since a callback in progress may need it to finish.
        std::lock_guard lock(m_bufferMutex);
        m_accepting = false;
    }
    if (m_current) {
        m_capture.stop();
        m_current.reset();
        if (m_hearing)
            std::exchange(m_hearing, nullptr)->recordingEnded(kept);
    }
    std::lock_guard lock(m_bufferMutex);
    return std::exchange(m_buffer, AudioSamples {});
}

void AudioRecorder::captured(const AudioCaptureBlock& block)
{
    if (block.sampleCount > 0) {
        bool first = false;
        {
            std::lock_guard lock(m_bufferMutex);
            if (!m_accepting)
                return;
            first = m_buffer.empty();
            m_buffer.insert(m_buffer.end(), block.samples, block.samples + block.sampleCount);
        }
        // A stream that has started is not yet one that delivers: sound made before this line
        // is not in the recording.
        if (first)
            mlog(QStringLiteral("🎙 first audio of the recording arrived"));
        // Called outside the lock, so the listener can ask for capturedSampleCount() without
        // deadlock.
        if (m_hearing)
            m_hearing->recordingHeard(std::span(block.samples, size_t(block.sampleCount)));
    }
    if (!m_metering || block.deviceFrames <= 0)
        return;
    for (qsizetype i = 0; i < block.deviceFrames; ++i)
        m_levelSum += block.deviceChannel0[i] * block.deviceChannel0[i];
    m_levelFrames += block.deviceFrames;
    // At 48000 Hz the window is 4080 frames; blocks are added whole, so 1024-frame blocks publish
    // after the fourth, with 4096.
    const qint64 window = std::max<qint64>(1, qint64(block.deviceRate * kLevelWindowSeconds));
    if (m_levelFrames < window)
        return;
    const float level = levelForRms(std::sqrt(m_levelSum / float(m_levelFrames)));
    m_levelSum = 0.0f;
    m_levelFrames = 0;
    m_mainQueue.post([this, alive = m_lifetime.watch(), level] {
        if (alive.isAlive() && onLevel)
            onLevel(level);
    });
}

void AudioRecorder::captureLost(const QString& why)
{
    Tag tag = 0;
    qsizetype kept = 0;
    {
        std::lock_guard lock(m_bufferMutex);
        if (!m_accepting)
            return;
        // m_current belongs to the lifecycle queue, so the tag comes from the buffer's own copy. A
        // loss reported after a stop has already returned above.
        tag = m_bufferTag;
        kept = qsizetype(m_buffer.size());
    }
    mlog(QStringLiteral("🎙 the microphone went away (%1) — keeping the %2 samples captured").arg(why).arg(kept));
    m_mainQueue.post([this, alive = m_lifetime.watch(), tag] {
        if (alive.isAlive() && onInputLost)
            onInputLost(tag);
    });
}

float AudioRecorder::levelForRms(float rms)
{
    // The floor keeps silence from reaching log10(0). An rms of 0.1 is -20 dB and gives (-20 + 50)
    // / 40 = 0.75.
    const float decibels = 20.0f * std::log10(std::max(rms, 1e-7f));
    return std::clamp((decibels + 50.0f) / 40.0f, 0.0f, 1.0f);
}
