/*
 * Computes multi-head self-attention in which a score depends on content and on the distance
 * between two frames. For each head and block of query rows it adds a query-key product to a
 * query-position product, scales the sum, applies softmax and uses the result to weight the
 * values. Blocks run in parallel without locks, since each thread has its own scratch slice and
 * each item writes its own rows and head columns of out.
 */
#include "Platform/Speech/Parakeet/ParakeetAttention.h"

#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperGemm.h"
#include "Platform/Speech/Whisper/WhisperVectorMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Queries per block: the scratch grows with block × frames, not frames², so that a long recording
// stays within memory, and a block's position scores cover only the band its rows read.
constexpr int kQueryBlock = 128;

} // namespace

void parakeetRelativeAttention(const float* qkv, const float* positions, const float* biasU, const float* biasV,
    int frames, int heads, int dHead, float* out)
{
    const int width = heads * dHead;
    // Needs at least one frame, as block is a divisor below. With 300 frames there are 3 blocks
    // and the band is 427 positions wide.
    const int block = std::min(kQueryBlock, frames);
    const int blocks = (frames + block - 1) / block;
    const int band = frames + block - 1;
    const std::size_t perThread = std::size_t(block) * (2 * dHead + frames + band);
    std::vector<float> scratch(perThread * WhisperComputePool::maxThreads());
    const float scale = 1.0f / std::sqrt(float(dHead));
    WhisperComputePool::parallelFor(
        std::int64_t(heads) * blocks, 1, [&](std::int64_t first, std::int64_t last, int thread) {
            float* withU = scratch.data() + perThread * std::size_t(thread); // [block, dHead]
            float* withV = withU + std::size_t(block) * dHead; // [block, dHead]
            float* scores = withV + std::size_t(block) * dHead; // [block, frames]
            float* byPosition = scores + std::size_t(block) * frames; // [block, band]
            for (std::int64_t item = first; item < last; ++item) {
                // Items run through all blocks of one head before the next: with 3 blocks, item 4
                // is head 1, rows 128 to 255.
                const int h = int(item / blocks);
                const int begin = int(item % blocks) * block;
                const int end = std::min(frames, begin + block);
                const int rows = end - begin;
                // Each frame's row in qkv holds all heads' queries, then keys, then values, hence
                // the stride of 3 * width.
                const float* k = qkv + width + h * dHead;
                const float* v = qkv + 2 * width + h * dHead;
                for (int i = 0; i < rows; ++i) {
                    const float* q = qkv + std::size_t(begin + i) * 3 * width + h * dHead;
                    for (int d = 0; d < dHead; ++d) {
                        withU[std::size_t(i) * dHead + d] = q[d] + biasU[h * dHead + d];
                        withV[std::size_t(i) * dHead + d] = q[d] + biasV[h * dHead + d];
                    }
                }
                // Row i reads the positions frames − 1 − i + j for j < frames: those from frames − end on.
                const int spans = frames + rows - 1;
                whisperSgemm(true, rows, frames, dHead, 1.0f, withU, dHead, k, 3 * width, 0.0f, scores, frames);
                // The rows are packed spans apart, not band, as the last block can be shorter.
                whisperSgemm(true, rows, spans, dHead, 1.0f, withV, dHead,
                    positions + std::size_t(frames - end) * width + h * dHead, width, 0.0f, byPosition, spans);
                for (int i = 0; i < rows; ++i) {
                    float* row = scores + std::size_t(i) * frames;
                    // Shifting the start by one per row lines up the distances. With 300 frames
                    // and the block 256 to 299, the band starts at position 0; frame 256 reads
                    // from 43 and frame 299 from 0.
                    const float* shifted = byPosition + std::size_t(i) * spans + (rows - 1 - i);
                    for (int j = 0; j < frames; ++j)
                        row[j] = (row[j] + shifted[j]) * scale;
                    whisperSoftmaxRow(row, frames);
                }
                // The zero factor overwrites out, so the caller need not clear it.
                whisperSgemm(false, rows, dHead, frames, 1.0f, scores, frames, v, 3 * width, 0.0f,
                    out + std::size_t(begin) * width + h * dHead, width);
            }
        });
}
