#pragma once

#include "Platform/Permissions/MicrophonePermission.h"

#include <QByteArray>

#include <functional>
#include <mutex>

class QAudioDevice;

// The sound server asks nobody: the microphone is authorized when its default source can be
// opened, and denied otherwise (no source, or the server refuses it). There is no prompt, so the
// status is never "not determined". Opening a source is felt (a recording indicator, a device
// woken up), so it is done only when the answer can have changed: while the default source is
// the one that opened last, it stays authorized; a denial is checked again on the next call.
class MicrophonePermissionPulse final : public MicrophonePermission
{
public:
    // Opens `device` for a moment; whether the server let it record.
    using SourceCheck = std::function<bool(const QAudioDevice& device)>;

    explicit MicrophonePermissionPulse(SourceCheck canOpen = opensForRecording);

    MicrophoneAuthorization status() const override;
    void requestAccess(std::function<void(bool)> completion) override;

    static bool opensForRecording(const QAudioDevice& device);

private:
    SourceCheck m_canOpen;
    mutable std::mutex m_mutex;
    // Id of the default source that opened last; empty when none did.
    mutable QByteArray m_authorizedSource;
};
