/*
 * Learns whether the microphone can be used by briefly opening the default input as 16 kHz mono
 * 16-bit sound and discarding what it delivers.
 */
#include "Permissions/MicrophonePermissionPulse.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QBuffer>
#include <QMediaDevices>

MicrophoneAuthorization MicrophonePermissionPulse::status() const
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return MicrophoneAuthorization::denied;
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    QAudioSource source(device, format);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    source.start(&sink);
    // Must be read before stop(), which itself puts the source into the stopped state.
    const bool opened = source.error() == QAudio::NoError && source.state() != QAudio::StoppedState;
    source.stop();
    return opened ? MicrophoneAuthorization::authorized : MicrophoneAuthorization::denied;
}

void MicrophonePermissionPulse::requestAccess(std::function<void(bool)> completion)
{
    // The answer is given before this call returns, and each request opens the device anew.
    completion(status() == MicrophoneAuthorization::authorized);
}
