#pragma once

#include <vector>

// One decode of one 30 s window.
struct WhisperWindowDecode
{
    // The sampled tokens, text and timestamps, without the closing end of text.
    std::vector<int> tokens;
    // Per token: its probability among the text tokens alone, from the unfiltered logits (0 for a
    // timestamp).
    std::vector<float> probabilities;
    double sumLogProb = 0.0;
    double avgLogProb = 0.0;
    float noSpeechProbability = 0.0f;
    double temperature = 0.0;
    double compressionRatio = 0.0;
};
