#pragma once

#include "Platform/Speech/Whisper/WhisperWord.h"

#include <vector>

// How sure the decode of one 30 s window was that it heard speech.
struct WhisperWindowVerdict
{
    float noSpeechProbability = 0.0f;
    double avgLogProb = 0.0;
    // Taken for silence: none of its text is kept.
    bool silence = false;
};

// What a whole recording decodes to.
struct WhisperTranscript
{
    // Text tokens of every kept window, in order, with their probabilities.
    std::vector<int> textTokens;
    std::vector<float> probabilities;
    std::vector<WhisperWord> words;
    // One per window decoded, in order.
    std::vector<WhisperWindowVerdict> windows;
};
