/*
 * Runs a transformer's layer norm, in-place addition and attention over the compute pool.
 * Attention comes in three forms: full in float32, causal in float32 over keys that may start
 * before the queries, and full with 16-bit levels. In each, a task turns queries and keys into
 * scaled scores, makes them probabilities with a softmax and sums the values by them. Heads lie
 * side by side in a row, dHead columns each, so tasks write separate parts of the output. Working
 * memory is split by thread, by head or by head and query, and must be sized before the tasks
 * start.
 */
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

// The int16 kernels take columns in pairs, so an odd count gets one more: 5 becomes 6, 6 stays.
constexpr int whisperEven(int count)
{
    return (count + 1) / 2 * 2;
}

// Levels of the quantized attention, the most that keep every int32 sum exact: a query · key sum of
// `depth` products below 2^31, and a probability row (levels adding up to at most
// whisperProbabilityLevels + one rounding each) times a value column too.
constexpr float whisperProbabilityLevels = 32767.0f;
constexpr double whisperInt32Most = 2147483647.0;

// Depth 64 gives floor(√(2147483647 / 64)) = 5792, and 64 · 5792² = 2147024896 still fits an
// int32. The cap of 32767 is the int16 limit, which matters only for very small depths.
float whisperQueryKeyLevels(int depth)
{
    return float(std::min(32767.0, std::floor(std::sqrt(whisperInt32Most / whisperEven(depth)))));
}

// For 1500 keys the sum's bound is 2147483647 / 34267, about 62669, so the int16 cap of 32767
// decides; the bound takes over only beyond some 32771 keys.
float whisperValueLevels(int keys)
{
    return float(std::min(32767.0, std::floor(whisperInt32Most / (whisperProbabilityLevels + keys))));
}

// Floats of one thread's scores in the quantized attention: a block's, or the packing's largest
// value of each column.
std::size_t whisperQuantizedScores(int blockRows, int keys, int dHead)
{
    return std::max(std::size_t(blockRows) * keys, std::size_t(dHead));
}

} // namespace

void whisperLayerNorm(const float* x, int rows, int width, const WhisperLayerNorm& norm, float* y)
{
    // The grain is counted in rows, so that a range holds about whisperParallelItems floats; a row
    // wider than that still makes a range of its own.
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

// The floats `scores` must hold for whisperFullAttention with the same queries and keys: one block
// per possible thread, since a task finds its block by thread number. Four threads, 10 queries and
// 1500 keys take 4 · 10 · 1500 = 60000.
long whisperFullAttentionScratch(int queries, int keys)
{
    return long(WhisperComputePool::maxThreads()) * std::min(queries, whisperAttentionBlock) * keys;
}

void whisperFullAttention(const float* q, int ldq, const float* k, int ldk, const float* v, int ldv, int queries,
    int keys, int heads, int dHead, float* scores, float* out, int ldo, float* const* headScores)
{
    const float scale = 1.0f / std::sqrt(static_cast<float>(dHead));
    const int blockRows = std::min(queries, whisperAttentionBlock);
    // Rounded up, so the last block may be short: 70 queries make 3 blocks of 32, 32 and 6. Task 4
    // is then head 1, queries 32 to 63. `queries` must be at least 1, as it bounds the divisor.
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
            // The copy comes before the softmax, which overwrites the block, so callers get scaled
            // scores and not probabilities. A null `headScores`, or a null entry for a head, skips
            // it; other entries need [queries, keys] floats.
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

// Query i stands at position start + i and sees keys 0 to start + i, so `k` and `v` must already
// hold the rows of the new queries too. Each pair of head and query has its own row in `scores`,
// which therefore needs heads · queries · (start + queries) floats, whatever the thread count.
void whisperCausalAttention(const float* q, int ldq, const float* k, const float* v, int ldkv, int start, int queries,
    int heads, int dHead, float* scores, float* out, int ldo)
{
    const float scale = 1.0f / std::sqrt(static_cast<float>(dHead));
    const int keys = start + queries;
    const std::int64_t pairs = std::int64_t(heads) * queries;
    // With little work the grain covers all pairs, which keeps them in one range; otherwise each
    // pair can be handed out alone.
    const std::int64_t grain = pairs * keys >= whisperParallelItems / 4 ? 1 : pairs;
    WhisperComputePool::parallelFor(pairs, grain, [&](std::int64_t firstPair, std::int64_t lastPair, int) {
        for (std::int64_t pair = firstPair; pair < lastPair; ++pair) {
            const int head = int(pair / queries);
            const int query = int(pair % queries);
            const int offset = head * dHead;
            // With start = 3 and 2 queries, the first sees 4 keys and the second 5. Later keys are
            // neither scored nor given to the softmax, so no mask is needed and the row's tail
            // stays unwritten.
            const int visible = start + query + 1;
            float* row = scores + (long(head) * queries + query) * keys;
            const float* qRow = q + long(query) * ldq + offset;
            for (int key = 0; key < visible; ++key)
                row[key] = whisperDotRow(qRow, k + long(key) * ldkv + offset, dHead) * scale;
            whisperSoftmaxRow(row, visible);
            float* outRow = out + long(query) * ldo + offset;
            // The loop below adds to the row, so it has to start from zero.
            std::fill(outRow, outRow + dHead, 0.0f);
            for (int key = 0; key < visible; ++key)
                whisperAddScaledRow(outRow, row[key], v + long(key) * ldkv + offset, dHead);
        }
    });
}

// Buffers only grow, so a smaller call reuses what a larger one left. Keys, values and their
// inverse scales are kept per head, as all threads read them; the rest is per thread. Values are
// sized [dHead, keys] because they are packed transposed.
void WhisperQuantizedAttentionScratch::reserve(int queryCount, int keyCount, int heads, int dHead)
{
    const auto grow = [](auto& buffer, std::size_t items) {
        if (buffer.size() < items)
            buffer.resize(items);
    };
    const std::size_t threads = WhisperComputePool::maxThreads();
    const std::size_t block = std::min(queryCount, whisperAttentionBlock);
    grow(keys, heads * WhisperInt16Panels::items(keyCount, dHead));
    grow(values, heads * WhisperInt16Panels::items(dHead, keyCount));
    grow(keyInverseScales, std::size_t(heads) * keyCount);
    grow(valueInverseScales, std::size_t(heads) * dHead);
    grow(queries, threads * block * whisperEven(dHead));
    grow(probabilities, threads * block * whisperEven(keyCount));
    grow(queryInverses, threads * block);
    grow(scores, threads * whisperQuantizedScores(int(block), keyCount, dHead));
}

void whisperQuantizedAttention(const float* q, int ldq, const float* k, int ldk, const float* v, int ldv, int queries,
    int keys, int heads, int dHead, WhisperQuantizedAttentionScratch& scratch, float* out, int ldo)
{
    // Must come first: growing can move the buffers, and the lambdas below take pointers into
    // them.
    scratch.reserve(queries, keys, heads, dHead);
    const int blockRows = std::min(queries, whisperAttentionBlock);
    const int blocks = (queries + blockRows - 1) / blockRows;
    const int queryColumns = whisperEven(dHead);
    const int keyColumns = whisperEven(keys);
    const float queryKeyLevels = whisperQueryKeyLevels(dHead);
    const auto keyPanels = [&](int head) {
        return WhisperInt16Panels {scratch.keys.data() + head * WhisperInt16Panels::items(keys, dHead),
            scratch.keyInverseScales.data() + std::size_t(head) * keys, keys, dHead};
    };
    const auto valuePanels = [&](int head) {
        return WhisperInt16Panels {scratch.values.data() + head * WhisperInt16Panels::items(dHead, keys),
            scratch.valueInverseScales.data() + std::size_t(head) * dHead, dHead, keys};
    };
    const auto threadScores = [&](int thread) {
        return scratch.scores.data() + std::size_t(thread) * whisperQuantizedScores(blockRows, keys, dHead);
    };
    const auto threadQueries
        = [&](int thread) { return scratch.queries.data() + std::size_t(thread) * blockRows * queryColumns; };

    // Two tasks per head, even ones for keys and odd ones for values. Each borrows its thread's
    // query or score buffer as working space, so this pass must be over before the next one fills
    // them.
    WhisperComputePool::parallelFor(heads * 2, 1, [&](std::int64_t first, std::int64_t last, int thread) {
        for (std::int64_t task = first; task < last; ++task) {
            const int head = int(task / 2);
            if (task % 2 == 0) {
                WhisperInt16Panels panels = keyPanels(head);
                whisperPackInt16Rows(k + head * dHead, ldk, queryKeyLevels, threadQueries(thread), panels);
            } else {
                WhisperInt16Panels panels = valuePanels(head);
                whisperPackInt16Columns(v + head * dHead, ldv, whisperValueLevels(keys), threadScores(thread), panels);
            }
        }
    });

    // With 1 / √dHead in the queries' inverse scales, the products give the scaled scores.
    const float inverseRootDepth = 1.0f / std::sqrt(static_cast<float>(dHead));
    WhisperComputePool::parallelFor(heads * blocks, 1, [&](std::int64_t firstTask, std::int64_t lastTask, int thread) {
        std::int16_t* queryLevels = threadQueries(thread);
        float* queryInverses = scratch.queryInverses.data() + std::size_t(thread) * blockRows;
        float* scores = threadScores(thread);
        std::int16_t* probabilities = scratch.probabilities.data() + std::size_t(thread) * blockRows * keyColumns;
        // One entry for each row of a block, which is never more than whisperAttentionBlock. All
        // rows share the same fixed scale, unlike the queries.
        float probabilityInverses[whisperAttentionBlock];
        std::fill_n(probabilityInverses, blockRows, 1.0f / whisperProbabilityLevels);
        for (std::int64_t task = firstTask; task < lastTask; ++task) {
            const int head = int(task / blocks);
            const int first = int(task % blocks) * blockRows;
            const int rows = std::min(blockRows, queries - first);
            const int offset = head * dHead;
            for (int row = 0; row < rows; ++row) {
                std::int16_t* levels = queryLevels + std::size_t(row) * queryColumns;
                // The call fills `levels` and returns the row's scale. With dHead = 64 and a scale
                // of 2000 the inverse is 0.125 / 2000 = 0.0000625.
                queryInverses[row] = inverseRootDepth
                    / whisperQuantizeRow16(q + std::size_t(first + row) * ldq + offset, dHead, queryKeyLevels, levels);
                // Clears the extra column of an odd dHead, which the product reads as half of a
                // pair; an old level there would enter the sums.
                std::fill(levels + dHead, levels + queryColumns, std::int16_t(0));
            }
            whisperInt16Product(queryLevels, queryColumns, rows, keyPanels(head), queryInverses, scores, keys);
            for (int row = 0; row < rows; ++row) {
                std::int16_t* levels = probabilities + std::size_t(row) * keyColumns;
                whisperSoftmaxLevelsRow(scores + std::size_t(row) * keys, keys, whisperProbabilityLevels, levels);
                std::fill(levels + keys, levels + keyColumns, std::int16_t(0));
            }
            // The panels hold a value column per row, so summing over keys gives one output column
            // for each of them, written straight into this head's part of `out`.
            whisperInt16Product(probabilities, keyColumns, rows, valuePanels(head), probabilityInverses,
                out + std::size_t(first) * ldo + offset, ldo);
        }
    });
}
