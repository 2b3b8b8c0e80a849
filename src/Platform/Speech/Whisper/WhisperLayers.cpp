#include "Platform/Speech/Whisper/WhisperLayers.h"

#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperGemm.h"
#include "Platform/Speech/Whisper/WhisperVectorMath.h"

#include <algorithm>
#include <cmath>

namespace {

// Queries per block of full attention: a block's scores against 1500 keys (192 KB) stay in a core's
// L2 cache between the two products and the softmax.
constexpr int whisperAttentionBlock = 32;

} // namespace

void whisperLayerNorm(const float* x, int rows, int width, const WhisperLayerNorm& norm, float* y)
{
    WhisperComputePool::parallelFor(
        rows, std::max(1L, whisperParallelItems / width), [&](std::int64_t first, std::int64_t last, int) {
            for (std::int64_t row = first; row < last; ++row)
                whisperLayerNormRow(x + row * width, width, norm.gamma.data(), norm.beta.data(), y + row * width);
        });
}

void whisperAddInPlace(float* x, const float* y, long items)
{
    WhisperComputePool::parallelFor(items, whisperParallelItems, [&](std::int64_t first, std::int64_t last, int) {
#pragma omp simd
        for (std::int64_t i = first; i < last; ++i)
            x[i] += y[i];
    });
}

long whisperFullAttentionScratch(int queries, int keys)
{
    return long(WhisperComputePool::maxThreads()) * std::min(queries, whisperAttentionBlock) * keys;
}

void whisperFullAttention(const float* q, int ldq, const float* k, int ldk, const float* v, int ldv, int queries,
    int keys, int heads, int dHead, float* scores, float* out, int ldo, float* const* headScores)
{
    const float scale = 1.0f / std::sqrt(static_cast<float>(dHead));
    const int blockRows = std::min(queries, whisperAttentionBlock);
    const int blocks = (queries + blockRows - 1) / blockRows;
    // Each task is one head and one block of queries; the products inside run on their task's thread.
    WhisperComputePool::parallelFor(heads * blocks, 1, [&](std::int64_t firstTask, std::int64_t lastTask, int thread) {
        for (std::int64_t task = firstTask; task < lastTask; ++task) {
            const int head = int(task / blocks);
            const int first = int(task % blocks) * blockRows;
            const int rows = std::min(blockRows, queries - first);
            const int offset = head * dHead;
            float* block = scores + long(thread) * blockRows * keys;
            // block[rows, keys] = q_h · k_hᵀ / √dHead
            whisperSgemm(true, rows, keys, dHead, scale, q + long(first) * ldq + offset, ldq, k + offset, ldk, 0.0f,
                block, keys);
            if (headScores && headScores[head])
                std::copy(block, block + long(rows) * keys, headScores[head] + long(first) * keys);
            for (int row = 0; row < rows; ++row)
                whisperSoftmaxRow(block + long(row) * keys, keys);
            // out_h[rows, dHead] = block · v_h
            whisperSgemm(false, rows, dHead, keys, 1.0f, block, keys, v + offset, ldv, 0.0f,
                out + long(first) * ldo + offset, ldo);
        }
    });
}

void whisperCausalAttention(const float* q, int ldq, const float* k, const float* v, int ldkv, int start, int queries,
    int heads, int dHead, float* scores, float* out, int ldo)
{
    const float scale = 1.0f / std::sqrt(static_cast<float>(dHead));
    const int keys = start + queries;
    const std::int64_t pairs = std::int64_t(heads) * queries;
    const std::int64_t grain = pairs * keys >= whisperParallelItems / 4 ? 1 : pairs;
    WhisperComputePool::parallelFor(pairs, grain, [&](std::int64_t firstPair, std::int64_t lastPair, int) {
        for (std::int64_t pair = firstPair; pair < lastPair; ++pair) {
            const int head = int(pair / queries);
            const int query = int(pair % queries);
            const int offset = head * dHead;
            const int visible = start + query + 1;
            float* row = scores + (long(head) * queries + query) * keys;
            const float* qRow = q + long(query) * ldq + offset;
            for (int key = 0; key < visible; ++key)
                row[key] = whisperDotRow(qRow, k + long(key) * ldkv + offset, dHead) * scale;
            whisperSoftmaxRow(row, visible);
            float* outRow = out + long(query) * ldo + offset;
            std::fill(outRow, outRow + dHead, 0.0f);
            for (int key = 0; key < visible; ++key)
                whisperAddScaledRow(outRow, row[key], v + long(key) * ldkv + offset, dHead);
        }
    });
}
