/*
 * Fallbacks for engines that produce plain text only; an empty weak pointer stands for no
 * listener.
 */
#include "Engine/Transcriber.h"

TranscriptionResult Transcriber::transcribeHinted(const AudioSamples& samples, double sampleRate)
{
    return TranscriptionResult {transcribe(samples, sampleRate), {}, std::nullopt};
}

std::weak_ptr<RecordingListener> Transcriber::recordingListener()
{
    return {};
}
