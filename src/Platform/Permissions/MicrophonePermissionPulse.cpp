/*
 * Derives the microphone status from whether the default input can be opened, remembering the id
 * of the device that last did. status() compares that id first and runs the injected check only on
 * a mismatch. requestAccess() is built on status(), so it calls its completion on the caller's
 * thread before returning.
 */
#include "Platform/Permissions/MicrophonePermissionPulse.h"

#include "Platform/AudioDevice/SampleRate.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QBuffer>
#include <QMediaDevices>

MicrophonePermissionPulse::MicrophonePermissionPulse(SourceCheck canOpen)
    : m_canOpen(std::move(canOpen))
{
}

bool MicrophonePermissionPulse::opensForRecording(const QAudioDevice& device)
{
    QAudioFormat format;
    format.setSampleRate(kSpeechSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    QAudioSource source(device, format);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    source.start(&sink);
    // Must be read before stop(), which itself puts the source into the stopped state. A refused
    // start shows as an error or as a source that is already stopped.
    const bool opened = source.error() == QAudio::NoError && source.state() != QAudio::StoppedState;
    source.stop();
    return opened;
}

MicrophoneAuthorization MicrophonePermissionPulse::status() const
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    {
        std::lock_guard lock(m_mutex);
        if (device.isNull()) {
            // Forgetting the id makes the same device be probed again when it returns.
            m_authorizedSource.clear();
            return MicrophoneAuthorization::denied;
        }
        if (!m_authorizedSource.isEmpty() && m_authorizedSource == device.id())
            return MicrophoneAuthorization::authorized;
    }
    // NOTE: the probe runs without the lock. Qt 6.4 dispatches posted events inside the audio
    // source's destructor, and one of them may ask for the status again on this thread.
    const bool opened = m_canOpen(device);
    std::lock_guard lock(m_mutex);
    m_authorizedSource = opened ? device.id() : QByteArray();
    return opened ? MicrophoneAuthorization::authorized : MicrophoneAuthorization::denied;
}

void MicrophonePermissionPulse::requestAccess(std::function<void(bool)> completion)
{
    completion(status() == MicrophoneAuthorization::authorized);
}
