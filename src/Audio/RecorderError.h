#pragma once

#include "Platform/Foundation/Error.h"

// Why the recorder could not start. The dictation reports every kind to the user as the
// microphone being unavailable; the description is for the log.
class RecorderError : public MirvaneError
{
public:
    enum class Kind {
        engineStartFailed,
        converterUnavailable,
        noInputDevice,
    };

    explicit RecorderError(Kind kind, const QString& detail = {});

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
