#pragma once

#include <span>
#include <vector>

class ParakeetModel;

// The log-mel features the encoder reads, as NeMo's preprocessor computes them at inference (no
// dither): preemphasis, a centred STFT of the model's window over zero padding, power through the
// model's mel filters, log(x + guard), then each mel bin normalized to zero mean and unit standard
// deviation over the recording's frames.
struct ParakeetFeatures
{
    int frames = 0;
    int melBins = 0;
    std::vector<float> values; // [frames, melBins]
};

// Runs on the calling thread; shares its products over the compute pool when called from one of its jobs.
ParakeetFeatures parakeetFeatures(const ParakeetModel& model, std::span<const float> samples);
