#pragma once

#include "Platform/Speech/Whisper/WhisperWord.h"

#include <vector>

// What a whole recording decodes to.
struct WhisperTranscript
{
    // Text tokens of every kept window, in order, with their probabilities.
    std::vector<int> textTokens;
    std::vector<float> probabilities;
    std::vector<WhisperWord> words;
};
