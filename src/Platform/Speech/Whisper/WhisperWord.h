#pragma once

#include <QString>

#include <vector>

// One word of a transcript with its place in the audio.
struct WhisperWord
{
    // With its leading space when the word had one.
    QString text;
    std::vector<int> tokens;
    // Seconds from the first sample of the recording.
    double start = 0.0;
    double end = 0.0;
    // The mean of its tokens' probabilities.
    float probability = 0.0f;
};
