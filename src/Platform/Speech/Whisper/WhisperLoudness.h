#pragma once

#include <span>

// The level, in dB below full scale, of the loudest 20 ms of 16 kHz samples (the root mean square
// of each block); -1000 for no samples or digital silence.
double whisperLoudestLevelDb(std::span<const float> samples);
