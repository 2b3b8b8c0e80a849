#pragma once

#include <QByteArray>

// Plays short sounds on the desktop's default output, one at a time.
class SoundOutput
{
public:
    virtual ~SoundOutput() = default;

    // Whether an output device exists.
    virtual bool isAvailable() const = 0;
    // Stops what is playing, then plays a mono 16-bit PCM WAV file from its start at `volume`
    // (0 … 1). Returns false when the data is not such a file or no device can take it.
    virtual bool play(const QByteArray& wav, double volume) = 0;
    // Stops the sound that is playing, if any.
    virtual void stop() = 0;
};
