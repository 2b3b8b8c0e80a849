#pragma once

#include "Platform/Speech/Whisper/WhisperModel.h"

#include <cstdint>
#include <vector>

// The network's layers other than the matrix products, one plain function each. Matrices are
// row-major; `ld*` are row strides in floats. They share their loops out over the compute pool.

// y[rows, width] = LayerNorm(x[rows, width]) · gamma + beta, epsilon 1e-5.
void whisperLayerNorm(const float* x, int rows, int width, const WhisperLayerNorm& norm, float* y);

// x[rows, width] += y[rows, width].
void whisperAddInPlace(float* x, const float* y, long items);

// The floats whisperFullAttention needs in `scores` for `queries` queries against `keys` keys.
long whisperFullAttentionScratch(int queries, int keys);

// Multi-head attention of many queries against one key/value set, all heads [queries, heads·64]:
// out[queries, heads·dHead] = softmax(q·kᵀ/√dHead)·v per head. Heads and blocks of queries are spread
// over the compute pool, each thread with its own part of `scores` (whisperFullAttentionScratch floats). When
// `headScores` is given, head h's pre-softmax scores are copied to headScores[h] (null entries are
// skipped) as [queries, keys].
void whisperFullAttention(const float* q, int ldq, const float* k, int ldk, const float* v, int ldv, int queries,
    int keys, int heads, int dHead, float* scores, float* out, int ldo, float* const* headScores = nullptr);

// Room for whisperQuantizedAttention, sized once by the session.
struct WhisperQuantizedAttentionScratch
{
    // Per head: the keys and the transposed values in 16-bit panels, with their inverse scales.
    std::vector<std::int16_t> keys, values;
    std::vector<float> keyInverseScales, valueInverseScales;
    // Per thread: a block's query levels, scores and probability levels.
    std::vector<std::int16_t> queries, probabilities;
    std::vector<float> queryInverses, scores;

    void reserve(int queryCount, int keyCount, int heads, int dHead);
};

// whisperFullAttention's result with both products in 16-bit integers, which cost these CPUs no more
// per multiply-add than 8-bit ones without VNNI: q and k quantized per row of each head, the
// probabilities per row, v per column of each head. Off the float32 result by about 1e-4 of v's
// scale for scores a few units wide, 3e-3 for scores tens of units wide.
void whisperQuantizedAttention(const float* q, int ldq, const float* k, int ldk, const float* v, int ldv, int queries,
    int keys, int heads, int dHead, WhisperQuantizedAttentionScratch& scratch, float* out, int ldo);

// Causal self-attention of one sequence's `queries` new positions, the first at `start`, against its
// key/value cache k, v [start + queries, heads·dHead]: out[queries, heads·dHead]. `scores` holds
// heads · queries · (start + queries) floats.
void whisperCausalAttention(const float* q, int ldq, const float* k, const float* v, int ldkv, int start, int queries,
    int heads, int dHead, float* scores, float* out, int ldo);
