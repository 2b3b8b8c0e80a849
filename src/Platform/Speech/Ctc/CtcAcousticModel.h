#pragma once

#include "Platform/Speech/Ctc/CtcLogProbs.h"

#include <span>

// A CTC network: the frame-by-frame token log-probabilities of a recording.
class CtcAcousticModel
{
public:
    virtual ~CtcAcousticModel() = default;

    // How many tokens the network knows; its blank is the id after the last.
    virtual int tokenCount() const = 0;
    // Of 16 kHz mono samples, with `tokenCount() + 1` columns. Calls may come from any thread and
    // are serialized inside. Throws SpeechEngineError.
    virtual CtcLogProbs logProbs(std::span<const float> samples) = 0;
};
