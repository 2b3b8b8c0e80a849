#pragma once

#include <cstddef>
#include <vector>

// A CTC network's output over one recording: for every frame the natural log of each token's
// probability, the blank last.
struct CtcLogProbs
{
    int frameCount = 0;
    // The tokens, then the blank.
    int columnCount = 0;
    // Seconds of audio per frame.
    double frameDuration = 0.0;
    // [frameCount, columnCount], row after row.
    std::vector<float> values;

    int blankId() const { return columnCount - 1; }
    float at(int frame, int column) const { return values[size_t(frame) * size_t(columnCount) + size_t(column)]; }
};
