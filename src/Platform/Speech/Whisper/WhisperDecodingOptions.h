#pragma once

#include <vector>

// How a Whisper recognizer decodes.
struct WhisperDecodingOptions
{
    // 1 decodes greedily.
    int beamSize = 5;
    double patience = 1.0;
    // Candidates sampled at a temperature above zero.
    int bestOf = 5;
    // Tried in turn until a result passes both quality tests.
    std::vector<double> temperatures {0.0, 0.2, 0.4, 0.6, 0.8, 1.0};
    // Repetitive text compresses too well.
    double compressionRatioThreshold = 2.4;
    double logProbThreshold = -1.0;
    // Above it, with an average log-probability below logProbThreshold, a window is silence; a
    // window decoded with confidence is kept however sure the model is that it heard no speech.
    double noSpeechThreshold = 0.6;
    // A recording whose loudest 20 ms stays below this level (dBFS) is not decoded at all: a muted
    // or digitally silent input. Quiet speech reaches −52 dBFS, so the gate stays far below it.
    double silenceLevelDb = -70.0;
    // Most tokens sampled in one window.
    int sampleLength = 224;
    bool wordTimings = true;
    // A window shorter than 30 s is encoded over its own length plus a margin, not the whole window;
    // a decode that then repeats itself, needs the temperature fallback, runs to the sample length or
    // finds silence is done again over the whole window.
    bool reducedContext = false;
    // A decode ends after timeLimitBase plus timeLimitPerSecond per second of its audio, and never
    // after timeLimitCap (seconds); the windows decoded by then are kept.
    // Wide enough for a busy machine, where a decode takes several times its idle time.
    double timeLimitBase = 30.0;
    double timeLimitPerSecond = 6.0;
    double timeLimitCap = 600.0;
    // Seed of the sampling at temperatures above zero, so that a decode repeats exactly.
    unsigned seed = 0;
};
