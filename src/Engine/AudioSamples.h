#pragma once

#include <vector>

// Mono 32-bit float samples; the pipeline always works at 16,000 samples per second.
using AudioSamples = std::vector<float>;

inline constexpr double kPipelineSampleRate = 16000.0;
