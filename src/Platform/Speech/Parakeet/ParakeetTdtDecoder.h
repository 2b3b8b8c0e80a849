#pragma once

#include <vector>

class ParakeetModel;
struct ParakeetEncoding;

// One token of a TDT decode: where it was emitted and for how many encoder frames.
struct ParakeetToken
{
    int id = 0;
    int frame = 0; // encoder frame at which it was emitted
    int duration = 0; // frames the decode moved on after it
    float confidence = 0.0f; // its probability among the tokens and the blank, 0…1

    bool operator==(const ParakeetToken&) const = default;
};

// NeMo's greedy TDT decode of one encoding: at each frame the joint of the frame and the prediction
// network's output gives a token (or the blank) and a duration; a token advances the LSTM prediction
// network; the frame moves on by the duration, and at most maxSymbolsPerStep symbols are taken at one
// frame before it moves on by one more.
std::vector<ParakeetToken> parakeetGreedyTdt(const ParakeetModel& model, const ParakeetEncoding& encoding);
