#pragma once

#include <vector>

class ParakeetModel;
struct ParakeetFeatures;

// What the FastConformer encoder makes of a recording's features: one row per 8 feature frames
// (80 ms at the published models' 10 ms hop).
struct ParakeetEncoding
{
    int frames = 0;
    int width = 0;
    std::vector<float> values; // [frames, width]
};

// features [frames, melBins] → [⌈…⌉ subsampled frames, width]: the depthwise-separable convolution
// subsampling, the input scaled by √width, then each layer's half feed-forward, relative-position
// self-attention, convolution module, second half feed-forward and layer norm. On the calling
// thread; the products are shared over the compute pool when called from one of its jobs.
ParakeetEncoding parakeetEncode(const ParakeetModel& model, const ParakeetFeatures& features);
