#pragma once

#include "Platform/Speech/SpeechEngine.h"

// The model a name asks for is not on this machine, and the engine has nowhere to fetch it from.
class SpeechModelNotInstalledError : public SpeechEngineError
{
public:
    using SpeechEngineError::SpeechEngineError;
};
