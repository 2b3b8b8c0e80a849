#pragma once

#include "Engine/AudioSamples.h"

#include <QString>

// A hosted transcription service: what the rescue transcriber asks in fast mode.
class CloudTranscription
{
public:
    virtual ~CloudTranscription() = default;

    // Blocking, on a worker. The transcript, possibly empty (which callers treat as no answer);
    // throws a MirvaneError when the service cannot be asked or refuses.
    virtual QString transcribe(const AudioSamples& samples, double sampleRate) = 0;
};
