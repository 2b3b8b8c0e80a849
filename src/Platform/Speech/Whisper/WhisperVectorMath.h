#pragma once

#include <cstdint>

// The network's kernels over one row at a time. Each is built twice on x86-64, for AVX2 + FMA and for
// the baseline, and the loader picks the one the CPU runs; callers parallelise over rows. The file is
// compiled without trapping float math, so that its compares and clamps vectorise.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define WHISPER_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define WHISPER_VECTOR_CLONES
#endif

// Below this many items a loop over rows runs on one thread: waking the other costs more than it saves.
constexpr long whisperParallelItems = 16384;

// row[columns] = softmax(row), in place.
void whisperSoftmaxRow(float* row, int columns);

// log Σ exp(row[i]) over `columns` ≥ 1, summed in float per block of a thousand (within a few ulp of
// the double sum); the largest entry when that is not finite (a row of −∞ gives −∞).
float whisperLogSumExpRow(const float* row, int columns);

// row[columns] = GELU(row + bias) with the exact erf form, 0.5 · x · (1 + erf(x / √2)); `bias` may be null.
void whisperGeluRow(float* row, const float* bias, int columns);

// row[columns] = row · sigmoid(row) (Swish, SiLU).
void whisperSwishRow(float* row, int columns);

// out[width] = in[0 … width) · sigmoid(in[width … 2·width)) (a gated linear unit).
void whisperGluRow(const float* in, int width, float* out);

// row[columns] += bias.
void whisperAddRow(float* row, const float* bias, int columns);

// out[width] = LayerNorm(in[width]) · gamma + beta, epsilon 1e-5.
void whisperLayerNormRow(const float* in, int width, const float* gamma, const float* beta, float* out);

// Σ a[i] · b[i] over n.
float whisperDotRow(const float* a, const float* b, int n);

// out[n] += weight · in[n].
void whisperAddScaledRow(float* out, float weight, const float* in, int n);

// out[columns] = rint(in · scale) + shift with scale = levels / max|in| (1 for a zero row); returns the scale.
// With shift 0 the bytes are the signed values.
float whisperQuantizeRow(const float* in, int columns, float levels, std::uint8_t shift, std::uint8_t* out);

// out[columns] = rint(in · scale) within ±127, scale = 127 / max|in| (127 for a zero row); returns the scale.
float whisperQuantizeWeightRow(const float* in, int columns, std::int8_t* out);

// out[columns] = rint(in · scale) within ±levels, scale = levels / max|in| (1 for a zero row); returns the scale.
float whisperQuantizeRow16(const float* in, int columns, float levels, std::int16_t* out);

// out[columns] = rint(softmax(row) · levels), each within [0, levels]; `row` is left holding exp(row − max).
void whisperSoftmaxLevelsRow(float* row, int columns, float levels, std::int16_t* out);

// out[n] = sums · (inputInverse · inverseWeightScales) + bias (bias may be null), or += when `accumulate`.
void whisperDequantizeRow(const std::int32_t* sums, int n, float inputInverse, const float* inverseWeightScales,
    const float* bias, bool accumulate, float* out);
