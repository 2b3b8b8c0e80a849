#pragma once

#include "Engine/AudioSamples.h"
#include "Engine/RecordingListener.h"
#include "Engine/TranscriptionResult.h"

#include <memory>

// A speech-recognition engine or a wrapper around engines. The transcribing calls block and
// run on a worker thread (inside a Task, so CurrentTask tells them about cancellation); they
// throw a MirvaneError when they fail.
class Transcriber
{
public:
    virtual ~Transcriber() = default;

    // The plain transcript; an engine with nothing more relies on transcribeHinted's default.
    virtual QString transcribe(const AudioSamples& samples, double sampleRate) = 0;
    // What the coordinator calls. By default: transcribe's text, no hints, no confidence.
    virtual TranscriptionResult transcribeHinted(const AudioSamples& samples, double sampleRate);
    // Starts loading the models in the background and returns at once; may be called again.
    virtual void prewarm() = 0;
    // Returns once the primary model is loaded; throws when it cannot be loaded.
    virtual void warmUpPrimary() = 0;
    // Whether the primary model is loaded right now. Answered from stored state, at once.
    virtual bool isWarm() const = 0;
    // What the recorder tells about each recording as it is made, so that the transcribing
    // can start before it ends; none by default.
    virtual std::weak_ptr<RecordingListener> recordingListener();
};
