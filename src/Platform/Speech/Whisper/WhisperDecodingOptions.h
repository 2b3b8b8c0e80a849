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
    // Above it (with a low average log-probability too) a window is silence.
    double noSpeechThreshold = 0.6;
    // Above it a window is silence whatever its log-probability: a dictation must not paste the
    // "you" that silence and quiet noise decode to (no-speech 0.84–0.93 on them, at most 0.53 on
    // speech, also 30 dB quieter: bench_whisper_thresholds). Above 1 it never applies.
    double noSpeechAloneThreshold = 0.7;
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
    // Seed of the sampling at temperatures above zero, so that a decode repeats exactly.
    unsigned seed = 0;
};
