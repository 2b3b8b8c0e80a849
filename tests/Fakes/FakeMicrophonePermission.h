/*
 * Stands in for the system's microphone prompt: requests queue up until the test settles them all
 * with one verdict.
 */
#pragma once

#include "Platform/Permissions/MicrophonePermission.h"

#include <vector>

// A microphone permission whose requests wait until the test answers them.
class FakeMicrophonePermission final : public MicrophonePermission
{
public:
    MicrophoneAuthorization status() const override { return authorization; }
    void requestAccess(std::function<void(bool)> completion) override { pending.push_back(std::move(completion)); }

    void answer(bool granted)
    {
        authorization = granted ? MicrophoneAuthorization::authorized : MicrophoneAuthorization::denied;
        // The queue is emptied before the first completion runs, so one that asks again waits for
        // the next answer.
        for (auto& completion : std::exchange(pending, {}))
            completion(granted);
    }

    MicrophoneAuthorization authorization = MicrophoneAuthorization::notDetermined;
    std::vector<std::function<void(bool)>> pending;
};
