#pragma once

#include <functional>

// NOTE: the integer values are the ones logged.
enum class MicrophoneAuthorization { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

// Whether the microphone may be recorded.
class MicrophonePermission
{
public:
    virtual ~MicrophonePermission() = default;

    virtual MicrophoneAuthorization status() const = 0;
    // Asks the user when the status is not determined; `completion` gets the answer on any
    // thread.
    virtual void requestAccess(std::function<void(bool)> completion) = 0;
};
