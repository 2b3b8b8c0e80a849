#pragma once

#include <span>
#include <vector>

// Log-mel features of 16 kHz mono samples, row-major [melBins, 3000]: one 30 s window. Samples beyond 30 s
// are ignored; a shorter input is padded with digital silence before the transform (openai's padding), and
// `frames` receives the number of frames that carry audio (samples / 160, at most 3000).
std::vector<float> whisperLogMel(std::span<const float> samples, int melBins, int* frames = nullptr);

// The Slaney-scale, area-normalised mel filterbank [melBins, 201] of a 400-point FFT at 16 kHz.
std::vector<float> whisperMelFilters(int melBins);
