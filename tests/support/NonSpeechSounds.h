#pragma once

#include <vector>

// 16 kHz sounds without speech that Whisper makes text of, and one speech-like stand-in.
namespace NonSpeechSounds {

std::vector<float> whiteNoise(double levelDb, double seconds);
// 50 Hz mains hum with its first harmonics, at −20 dBFS.
std::vector<float> hum(double seconds);
// A legato melody of sine notes with their overtones, four a second.
std::vector<float> melody(double seconds);
// Digital silence with a sharp click every 0.3 s.
std::vector<float> clicks(double seconds);
// A full-scale 440 Hz square wave.
std::vector<float> squareWave(double seconds);
// Voiced syllables: a 120 Hz pulse train through a vowel's resonances, 0.2 s on and 0.15 s off,
// over a quiet background.
std::vector<float> syllables(double seconds);

} // namespace NonSpeechSounds
