#pragma once

#include "Platform/Speech/Whisper/WhisperWord.h"

#include <cstddef>
#include <vector>

// How the decode of one 30 s window went: where it lay, how sure it was that it heard speech, and
// how far the next window starts from it.
struct WhisperWindowVerdict
{
    float noSpeechProbability = 0.0f;
    double avgLogProb = 0.0;
    // Taken for silence: none of its text is kept.
    bool silence = false;
    // Mel frames (100 a second): the window's first, how many it held, and how far the next one
    // starts from its first.
    int seek = 0;
    int frames = 0;
    int advance = 0;
    // The temperature of the decode that was kept.
    double temperature = 0.0;
    // The transcript's text tokens up to here were heard by this window and those before it.
    std::size_t textEnd = 0;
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
