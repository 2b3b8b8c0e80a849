#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// Turns a few decaying notes into a 44.1 kHz mono 16-bit WAV file.
namespace ToneSynth {

struct Note
{
    double frequency = 0; // Hz
    double start = 0; // seconds from the start of the sound
    double duration = 0; // seconds; the decay's time constant is a sixth of it
    double amplitude = 0; // before the whole sound is normalised

    bool operator==(const Note&) const = default;
};

inline constexpr int sampleRate = 44100;

// A complete WAV file, or none when the notes make no sound.
std::optional<QByteArray> render(const QList<Note>& notes);
// The 44-byte header of a mono 44.1 kHz 16-bit file, then the samples.
QByteArray wav(const QByteArray& pcm);

} // namespace ToneSynth
