/*
 * Computes test signals as float samples at 16 kHz, either from a formula or from a fixed random
 * seed, so a call repeated with the same arguments gives the same samples. Each generator gets a
 * zeroed buffer of the wanted length and fills it in place; syllables starts from whiteNoise
 * instead and adds its resonators on top. No state is kept between calls.
 */
#include "support/NonSpeechSounds.h"

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr double kRate = 16000.0;

std::vector<float> samplesFor(double seconds)
{
    return std::vector<float>(std::size_t(seconds * kRate));
}

// Decibels relative to an amplitude of 1.0: −20 gives 0.1, −65 about 0.00056.
double amplitude(double levelDb)
{
    return std::pow(10.0, levelDb / 20.0);
}

} // namespace

std::vector<float> NonSpeechSounds::whiteNoise(double levelDb, double seconds)
{
    std::mt19937 random(11);
    // The level sets the standard deviation, so it is the noise's RMS; single samples go beyond
    // it.
    std::normal_distribution<float> normal(0.0f, float(amplitude(levelDb)));
    std::vector<float> samples = samplesFor(seconds);
    for (float& sample : samples)
        sample = normal(random);
    return samples;
}

std::vector<float> NonSpeechSounds::hum(double seconds)
{
    std::vector<float> samples = samplesFor(seconds);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        double value = 0.0;
        for (int harmonic = 1; harmonic <= 5; ++harmonic)
            value += std::sin(2.0 * std::numbers::pi * 50.0 * harmonic * t) / (harmonic * harmonic);
        samples[i] = float(0.1 * value);
    }
    return samples;
}

std::vector<float> NonSpeechSounds::melody(double seconds)
{
    const double notes[] = {261.6, 329.6, 392.0, 523.3, 392.0, 329.6};
    std::vector<float> samples = samplesFor(seconds);
    double phase = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // A note lasts 4000 samples: sample 4000 begins the 329.6 Hz note, and sample 24000 (1.5
        // s) starts the tune again.
        const double frequency = notes[(i / std::size_t(kRate / 4)) % std::size(notes)];
        // The phase is summed up rather than computed from the time, so the wave runs on without a
        // jump, and so without a click, where the note changes.
        phase += 2.0 * std::numbers::pi * frequency / kRate;
        samples[i] = float(0.2 * (std::sin(phase) + 0.5 * std::sin(2.0 * phase) + 0.25 * std::sin(3.0 * phase)));
    }
    return samples;
}

std::vector<float> NonSpeechSounds::clicks(double seconds)
{
    std::vector<float> samples = samplesFor(seconds);
    // The bound leaves room for both samples of a click. The first is at sample 1600, the next at
    // 6400.
    for (std::size_t at = std::size_t(0.1 * kRate); at + 2 < samples.size(); at += std::size_t(0.3 * kRate)) {
        samples[at] = 0.9f;
        samples[at + 1] = -0.6f;
    }
    return samples;
}

std::vector<float> NonSpeechSounds::squareWave(double seconds)
{
    std::vector<float> samples = samplesFor(seconds);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::fmod(double(i) * 440.0 / kRate, 1.0) < 0.5 ? 1.0f : -1.0f;
    return samples;
}

std::vector<float> NonSpeechSounds::syllables(double seconds)
{
    std::vector<float> samples = whiteNoise(-65.0, seconds);
    // Two resonators (700 Hz and 1200 Hz, an "ah") driven by the pulses.
    const double formants[] = {700.0, 1200.0};
    double state[2][2] = {};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        const bool voiced = std::fmod(t, 0.35) < 0.2;
        // A pulse falls on each 133rd sample (16000 / 120, truncated), counted from the start of
        // the sound, not of the syllable.
        const double pulse = voiced && i % std::size_t(kRate / 120.0) == 0 ? 1.0 : 0.0;
        double out = 0.0;
        for (int f = 0; f < 2; ++f) {
            const double r = 0.97, w = 2.0 * std::numbers::pi * formants[f] / kRate;
            // Two-pole resonator: w sets the frequency it rings at, and r below 1 makes it die
            // away. It also runs in the pauses, so the last pulse rings out instead of being cut
            // off.
            const double y = pulse + 2.0 * r * std::cos(w) * state[f][0] - r * r * state[f][1];
            state[f][1] = state[f][0];
            state[f][0] = y;
            out += y;
        }
        samples[i] += float(0.02 * out);
    }
    return samples;
}
