#pragma once

#include "Permissions/MicrophonePermission.h"

// The sound server asks nobody: the microphone is authorized when its default source can be
// opened, and denied otherwise (no source, or the server refuses it). There is no prompt, so the
// status is never "not determined".
class MicrophonePermissionPulse final : public MicrophonePermission
{
public:
    MicrophoneAuthorization status() const override;
    void requestAccess(std::function<void(bool)> completion) override;
};
