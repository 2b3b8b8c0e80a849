#pragma once

#include <span>
#include <vector>

// How the frames past a window's audio are filled: with digital silence before the transform (openai's
// padding of the samples, floored like a pause), or with zero features (the reference decoders' padding of
// a later window of a long recording).
enum class WhisperMelPadding { silence, zeros };

// Log-mel features of 16 kHz mono samples, row-major [melBins, 3000]: one 30 s window. Samples beyond 30 s
// are ignored; a shorter input is padded as `padding` says, and `frames` receives the number of frames that
// carry audio (samples / 160, at most 3000).
std::vector<float> whisperLogMel(std::span<const float> samples, int melBins, int* frames = nullptr,
    WhisperMelPadding padding = WhisperMelPadding::silence);

// The Slaney-scale, area-normalised mel filterbank [melBins, 201] of a 400-point FFT at 16 kHz.
std::vector<float> whisperMelFilters(int melBins);
