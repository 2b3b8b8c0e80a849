/*
 * Computes the encoder's output from log-mel features on the CPU. Strided convolutions first
 * shrink time and frequency, then each remaining frame's channels are flattened into one row and
 * projected to the model width. The layers then update that one [frames, width] array in place,
 * mostly by adding the result of a step to it. They share one set of scratch buffers whose
 * contents are overwritten from step to step, so the steps must run in the order written.
 */
#include "Platform/Speech/Parakeet/ParakeetEncoder.h"

#include "Platform/Foundation/Task.h"
#include "Platform/Speech/Parakeet/ParakeetAttention.h"
#include "Platform/Speech/Parakeet/ParakeetFrontEnd.h"
#include "Platform/Speech/Parakeet/ParakeetModel.h"
#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperGemm.h"
#include "Platform/Speech/Whisper/WhisperLayers.h"
#include "Platform/Speech/Whisper/WhisperVectorMath.h"

#include <algorithm>
#include <cmath>

namespace {

// A feature map [channels, frames, bins] of the subsampling convolutions.
struct ParakeetPlane
{
    // The value of channel c, frame t and bin f is at (c · frames + t) · bins + f, so a channel's
    // plane is contiguous.
    int channels = 0, frames = 0, bins = 0;
    std::vector<float> values;

    std::size_t positions() const { return std::size_t(frames) * bins; }
};

int halved(int n)
{
    // ⌈n / 2⌉ for n ≥ 1, the output length of kernel 3, stride 2, padding 1: 5 gives 3 and 4 gives
    // 2. For 0 it would give 1, so empty input has to be turned away before the convolutions.
    return (n - 1) / 2 + 1;
}

void reluWithBias(ParakeetPlane& plane, const std::vector<float>& bias)
{
    // Each channel has one bias and its own stretch of `values`, so the workers never write to the
    // same place.
    const std::size_t positions = plane.positions();
    WhisperComputePool::parallelFor(plane.channels, 1, [&](std::int64_t first, std::int64_t last, int) {
        for (std::int64_t c = first; c < last; ++c) {
            float* row = plane.values.data() + std::size_t(c) * positions;
            const float b = bias[std::size_t(c)];
            for (std::size_t i = 0; i < positions; ++i)
                row[i] = std::max(row[i] + b, 0.0f);
        }
    });
}

// The first convolution: one input plane [frames, bins] → [channels, ⌈frames/2⌉, ⌈bins/2⌉], kernel 3,
// stride 2, padding 1, as a product of the weights [channels, 9] with the patches [9, positions].
ParakeetPlane firstConvolution(const ParakeetFeatures& features, const ParakeetSubsampling& weights, int channels)
{
    ParakeetPlane out {channels, halved(features.frames), halved(features.melBins), {}};
    const std::size_t positions = out.positions();
    // The zeros are the padding: entries whose input lies outside the features are skipped below
    // and keep this value.
    std::vector<float> patches(9 * positions, 0.0f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Row i · 3 + j collects what tap (i, j) sees at every output position, with i along
            // time and j along the bins. The nine weights of a channel must be in this same order.
            float* patch = patches.data() + std::size_t(i * 3 + j) * positions;
            for (int t = 0; t < out.frames; ++t) {
                // Output frame 0 looks at input frames −1, 0 and 1, the first of them padding;
                // output frame 1 looks at 1, 2 and 3.
                const int inT = 2 * t + i - 1;
                if (inT < 0 || inT >= features.frames)
                    continue;
                const float* in = features.values.data() + std::size_t(inT) * features.melBins;
                for (int f = 0; f < out.bins; ++f) {
                    const int inF = 2 * f + j - 1;
                    if (inF >= 0 && inF < features.melBins)
                        patch[std::size_t(t) * out.bins + f] = in[inF];
                }
            }
        }
    out.values.resize(std::size_t(channels) * positions);
    whisperSgemm(false, channels, int(positions), 9, 1.0f, weights.first.data(), 9, patches.data(), int(positions),
        0.0f, out.values.data(), int(positions));
    reluWithBias(out, weights.firstBias);
    return out;
}

// A depthwise convolution, kernel 3, stride 2, padding 1, then the pointwise one and ReLU.
ParakeetPlane separableConvolution(const ParakeetPlane& in, const ParakeetSubsamplingStage& weights)
{
    ParakeetPlane depthwise {in.channels, halved(in.frames), halved(in.bins), {}};
    const std::size_t positions = depthwise.positions();
    depthwise.values.assign(std::size_t(in.channels) * positions, 0.0f);
    // A channel is computed from its own input plane and its own nine taps alone, which lets the
    // channels be shared out without locking.
    WhisperComputePool::parallelFor(in.channels, 1, [&](std::int64_t first, std::int64_t last, int) {
        for (std::int64_t c = first; c < last; ++c) {
            const float* plane = in.values.data() + std::size_t(c) * in.positions();
            const float* taps = weights.depthwise.data() + std::size_t(c) * 9;
            float* outPlane = depthwise.values.data() + std::size_t(c) * positions;
            for (int t = 0; t < depthwise.frames; ++t) {
                float* out = outPlane + std::size_t(t) * depthwise.bins;
                // The row starts from the bias because the taps below only add to it.
                for (int f = 0; f < depthwise.bins; ++f)
                    out[f] = weights.depthwiseBias[std::size_t(c)];
                for (int i = 0; i < 3; ++i) {
                    const int inT = 2 * t + i - 1;
                    if (inT < 0 || inT >= in.frames)
                        continue;
                    const float* row = plane + std::size_t(inT) * in.bins;
                    for (int j = 0; j < 3; ++j) {
                        const float tap = taps[i * 3 + j];
                        for (int f = 0; f < depthwise.bins; ++f) {
                            const int inF = 2 * f + j - 1;
                            if (inF >= 0 && inF < in.bins)
                                out[f] += tap * row[inF];
                        }
                    }
                }
            }
        }
    });
    ParakeetPlane out {in.channels, depthwise.frames, depthwise.bins, std::vector<float>(depthwise.values.size())};
    // [channels, channels] times [channels, positions]: the channels are mixed separately at each
    // position, and the planar layout serves as the matrix without any reordering.
    whisperSgemm(false, in.channels, int(positions), in.channels, 1.0f, weights.pointwise.values.data(), in.channels,
        depthwise.values.data(), int(positions), 0.0f, out.values.data(), int(positions));
    reluWithBias(out, weights.pointwise.bias);
    return out;
}

// [2·frames − 1, width]: the sinusoids of relative positions frames − 1 down to −(frames − 1), as NeMo
// computes them in float32 (sin at even columns, cos at odd ones).
std::vector<float> relativePositions(int frames, int width)
{
    // For 3 frames there are 5 rows, for the positions 2, 1, 0, −1 and −2.
    const int spans = 2 * frames - 1;
    std::vector<float> table(std::size_t(spans) * width);
    std::vector<float> rates(std::size_t(width / 2));
    // Rate i is 10000^(−2i / width), from 1 at i = 0 downwards, one for each sine and cosine pair
    // of columns.
    for (int i = 0; i < width / 2; ++i)
        rates[std::size_t(i)] = float(std::exp(double(float(2 * i) * -(std::log(10000.0) / width))));
    WhisperComputePool::parallelFor(spans, 16, [&](std::int64_t first, std::int64_t last, int) {
        for (std::int64_t row = first; row < last; ++row) {
            const float position = float(frames - 1 - row);
            float* out = table.data() + std::size_t(row) * width;
            for (int i = 0; i < width / 2; ++i) {
                // Rounded to float before the sine and cosine are taken in double. Keeping the
                // product in double would change the last digits and lose the match with float32.
                const float angle = position * rates[std::size_t(i)];
                out[2 * i] = float(std::sin(double(angle)));
                out[2 * i + 1] = float(std::cos(double(angle)));
            }
        }
    });
    return table;
}

// Calls `body` for each row of `values`, with the rows shared over the pool. A body may write only
// to its own row, since others may be running at the same time. The smallest share shrinks as rows
// get wider but stays at least 1.
void forRows(int rows, int width, const std::function<void(float* row, std::int64_t index)>& body, float* values)
{
    WhisperComputePool::parallelFor(
        rows, std::max(1L, whisperParallelItems / width), [&](std::int64_t first, std::int64_t last, int) {
            for (std::int64_t row = first; row < last; ++row)
                body(values + row * width, row);
        });
}

// The buffers of one encode, sized once for its frames.
struct ParakeetEncoderBuffers
{
    // `wide` holds the inputs and intermediates broader than the model width. `normed` holds the
    // layer-normed input of a step, and the convolution module reuses it for its gated values.
    std::vector<float> normed, wide, half, attention, projectedPositions;
    WhisperGemmScratch scratch;
};

// x += 0.5 · FF(LN(x)): width → feedForwardWidth, Swish, → width.
void halfFeedForward(float* x, int frames, const WhisperLayerNorm& norm, const WhisperMatrix& in,
    const WhisperMatrix& out, ParakeetEncoderBuffers& b)
{
    // A matrix here has one row per output and one column per input, so `in.columns` is the model
    // width and `in.rows` the feed-forward width.
    const int width = in.columns;
    whisperLayerNorm(x, frames, width, norm, b.normed.data());
    whisperLinear(b.normed.data(), frames, in, b.wide.data(), b.scratch);
    forRows(
        frames, in.rows, [&](float* row, std::int64_t) { whisperSwishRow(row, in.rows); }, b.wide.data());
    whisperLinear(b.wide.data(), frames, out, b.half.data(), b.scratch);
    forRows(
        frames, width,
        [&](float* row, std::int64_t index) { whisperAddScaledRow(row, 0.5f, b.half.data() + index * width, width); },
        x);
}

// x += Conv(LN(x)): pointwise to 2·width, GLU, depthwise over time (batch norm folded in), Swish, pointwise.
void convolutionModule(float* x, int frames, const ParakeetEncoderLayer& layer, int kernel, ParakeetEncoderBuffers& b)
{
    const int width = layer.pointwiseOut.rows;
    whisperLayerNorm(x, frames, width, layer.convolutionNorm, b.normed.data());
    whisperLinear(b.normed.data(), frames, layer.pointwiseIn, b.wide.data(), b.scratch);
    // The normed input is no longer needed once `pointwiseIn` has been applied, so its buffer
    // takes the GLU's output, which halves the 2 · width values of each row in `wide`.
    float* gated = b.normed.data();
    forRows(
        frames, width,
        [&](float* row, std::int64_t index) { whisperGluRow(b.wide.data() + index * 2 * width, width, row); }, gated);
    // With a kernel of 9 the reach is 4: frame 10 sums frames 6 to 14. Taps falling before the
    // first or after the last frame count as zero.
    const int reach = kernel / 2;
    forRows(
        frames, width,
        [&](float* row, std::int64_t index) {
            // The output goes to `half`, not back into `gated`, because neighbouring rows still
            // read the gated values of this frame.
            std::copy(layer.depthwiseBias.begin(), layer.depthwiseBias.end(), row);
            for (int tap = 0; tap < kernel; ++tap) {
                const std::int64_t source = index + tap - reach;
                if (source >= 0 && source < frames)
                    for (int c = 0; c < width; ++c)
                        row[c] += layer.depthwise[std::size_t(tap) * width + c] * gated[source * width + c];
            }
            whisperSwishRow(row, width);
        },
        b.half.data());
    // Accumulating into `x` is the residual addition; overwriting would lose the module's input.
    whisperLinear(b.half.data(), frames, layer.pointwiseOut, x, b.scratch, WhisperLinearOutput::accumulate);
}

} // namespace

ParakeetEncoding parakeetEncode(const ParakeetModel& model, const ParakeetFeatures& features)
{
    const ParakeetConfig& c = model.config();
    const ParakeetSubsampling& sub = model.subsampling();
    ParakeetEncoding encoding;
    encoding.width = c.width;
    // Leaves the width set and the values empty. Going on would make one frame out of nothing, as
    // `halved(0)` is 1.
    if (features.frames == 0)
        return encoding;

    // Each convolution halves both axes, rounding up. With two further stages, 100 frames become
    // 50, 25 and 13, and 128 bins become 64, 32 and 16.
    ParakeetPlane plane = firstConvolution(features, sub, c.subsamplingChannels);
    for (const ParakeetSubsamplingStage& stage : sub.stages)
        plane = separableConvolution(plane, stage);
    const int frames = plane.frames;
    const int width = c.width;
    encoding.frames = frames;
    // `wide` is sized for the largest of its uses: the flattened channels, the feed-forward width,
    // and query, key and value side by side at 3 · width, which also covers the GLU's 2 · width.
    ParakeetEncoderBuffers b;
    // [frames, channels · bins]: each frame's channels one after the other.
    b.wide.resize(std::size_t(frames) * std::max({c.feedForwardWidth, 3 * width, plane.channels * plane.bins}));
    // Moves time to the outside: the planes are ordered by channel, then frame, while the
    // projection needs one row per frame.
    for (int t = 0; t < frames; ++t)
        for (int channel = 0; channel < plane.channels; ++channel)
            std::copy_n(plane.values.data() + (std::size_t(channel) * frames + t) * plane.bins, plane.bins,
                b.wide.data() + (std::size_t(t) * plane.channels + channel) * plane.bins);
    plane.values = {};
    encoding.values.resize(std::size_t(frames) * width);
    // This pointer is used through all the layers, so `encoding.values` must not be resized or
    // give up its storage from here on.
    float* x = encoding.values.data();
    whisperLinear(b.wide.data(), frames, sub.out, x, b.scratch);
    if (c.scaleInput) {
        const float scale = std::sqrt(float(width));
        forRows(
            frames, width,
            [&](float* row, std::int64_t) {
                for (int i = 0; i < width; ++i)
                    row[i] *= scale;
            },
            x);
    }

    // The table depends only on the frame count and width, so one serves all layers; each projects
    // it with its own `position` weights.
    const std::vector<float> positions = relativePositions(frames, width);
    b.normed.resize(std::size_t(frames) * width);
    b.half.resize(std::size_t(frames) * width);
    b.attention.resize(std::size_t(frames) * width);
    b.projectedPositions.resize(positions.size());
    const int dHead = width / c.heads;
    for (const ParakeetEncoderLayer& layer : model.encoderLayers()) {
        // Asked before each layer, so that a long recording need not pass through all of them once
        // its task is cancelled.
        CurrentTask::checkCancellation();
        halfFeedForward(x, frames, layer.feedForward1Norm, layer.feedForward1In, layer.feedForward1Out, b);

        whisperLayerNorm(x, frames, width, layer.attentionNorm, b.normed.data());
        // One product yields query, key and value together, 3 · width values per frame.
        whisperLinear(b.normed.data(), frames, layer.queryKeyValue, b.wide.data(), b.scratch);
        whisperLinear(positions.data(), 2 * frames - 1, layer.position, b.projectedPositions.data(), b.scratch);
        parakeetRelativeAttention(b.wide.data(), b.projectedPositions.data(), layer.positionBiasU.data(),
            layer.positionBiasV.data(), frames, c.heads, dHead, b.attention.data());
        whisperLinear(b.attention.data(), frames, layer.attentionOut, x, b.scratch, WhisperLinearOutput::accumulate);

        convolutionModule(x, frames, layer, c.convolutionKernel, b);
        halfFeedForward(x, frames, layer.feedForward2Norm, layer.feedForward2In, layer.feedForward2Out, b);
        // This norm replaces the layer's result instead of being added to it.
        whisperLayerNorm(x, frames, width, layer.outNorm, b.normed.data());
        // Exchanges the elements, not the vectors: swapping the vectors would leave `x` pointing
        // into the scratch buffer. The old values left in `normed` are overwritten by the next
        // layer's first norm.
        std::swap_ranges(b.normed.begin(), b.normed.end(), encoding.values.begin());
    }
    return encoding;
}
