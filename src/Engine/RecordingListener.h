#pragma once

#include <span>

// Hears a recording while it is made, so that work on it can start before it ends. For one
// recording the calls come in order: began, heard (any number of times), ended; a new
// recording's began comes after the previous one's ended.
class RecordingListener
{
public:
    virtual ~RecordingListener() = default;

    // Before the first sample of a recording.
    virtual void recordingBegan() = 0;
    // The next samples of the recording (16 kHz mono), exactly as the recorder keeps them. On the
    // capture thread: returns at once.
    virtual void recordingHeard(std::span<const float> samples) = 0;
    // After the last sample. `kept`: the recording goes on to be transcribed; otherwise it is
    // discarded (cancelled, too short, or replaced by a new one).
    virtual void recordingEnded(bool kept) = 0;
};
