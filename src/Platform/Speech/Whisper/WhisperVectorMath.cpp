#include "Platform/Speech/Whisper/WhisperVectorMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// e^x for x ≤ 88, within 2 ulp, in plain arithmetic that vectorises: x = n · ln 2 + r with |r| ≤ ln 2 / 2,
// e^r from its degree-7 series (Cephes' expf coefficients), 2^n built in the exponent bits.
inline float whisperVectorExp(float x)
{
    const float clamped = x < -87.0f ? -87.0f : (x > 88.0f ? 88.0f : x);
    constexpr float roundingShift = 12582912.0f; // 1.5 · 2^23: adding it rounds to an integer
    const float shifted = clamped * 1.44269504088896341f + roundingShift;
    const float n = shifted - roundingShift;
    const float r = clamped - n * 0.693359375f - n * -2.12194440e-4f;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    const float series = p * r * r + r + 1.0f;
    const std::int32_t exponent = std::bit_cast<std::int32_t>(shifted) - std::bit_cast<std::int32_t>(roundingShift);
    const float power = std::bit_cast<float>((exponent + 127) << 23);
    return x < -87.0f ? 0.0f : series * power;
}

// e^x for x ≤ 0, within 2e-7 relative, for probabilities that become 15-bit levels: 2^(x · log2 e)
// as 2^n · 2^f with |f| ≤ 1/2, 2^f from its degree-6 Taylor series, and no clamp above, where
// whisperVectorExp spends a third of its work; 0 below 2^−126.
inline float whisperProbabilityExp(float x)
{
    const float t = x * 1.44269504088896341f;
    const float clamped = t > -126.0f ? t : -126.0f;
    constexpr float roundingShift = 12582912.0f; // 1.5 · 2^23: adding it rounds to an integer
    const float shifted = clamped + roundingShift;
    const float f = clamped - (shifted - roundingShift);
    float p = 1.5403530393381609954e-4f;
    p = p * f + 1.3333558146428443423e-3f;
    p = p * f + 9.6181291076284771620e-3f;
    p = p * f + 5.5504108664821579953e-2f;
    p = p * f + 2.4022650695910071233e-1f;
    p = p * f + 6.9314718055994530942e-1f;
    p = p * f + 1.0f;
    const std::int32_t exponent = std::bit_cast<std::int32_t>(shifted) - std::bit_cast<std::int32_t>(roundingShift);
    return p * std::bit_cast<float>((exponent + 127) << 23);
}

// GELU through erfc(z), z = |x| / √2, from the Chebyshev fit in Numerical Recipes (relative error
// below 1.2e-7): x ≥ 0 gives x · (1 − erfc / 2), x < 0 gives x · erfc / 2, both accurate to float noise.
inline float whisperVectorGelu(float x)
{
    const float z = std::abs(x) * 0.70710678118654752f;
    const float t = 1.0f / (1.0f + 0.5f * z);
    float p = 0.17087277f;
    p = p * t - 0.82215223f;
    p = p * t + 1.48851587f;
    p = p * t - 1.13520398f;
    p = p * t + 0.27886807f;
    p = p * t - 0.18628806f;
    p = p * t + 0.09678418f;
    p = p * t + 0.37409196f;
    p = p * t + 1.00002368f;
    p = p * t - 1.26551223f;
    const float halfErfc = 0.5f * t * whisperVectorExp(p - z * z);
    return x * (x >= 0.0f ? 1.0f - halfErfc : halfErfc);
}

// The row's largest score, taken off every score before the exponent. A row of nothing but −∞ or NaN
// (damaged weights) is shifted by 0, so that it comes out all zero, never divided by zero.
[[gnu::always_inline]] inline float softmaxShift(const float* row, int columns)
{
    float largest = -std::numeric_limits<float>::infinity();
#pragma omp simd reduction(max : largest)
    for (int i = 0; i < columns; ++i)
        largest = row[i] > largest ? row[i] : largest;
    return largest > -std::numeric_limits<float>::infinity() ? largest : 0.0f;
}

// The largest magnitude of a row, which its quantization's scale maps to the top level.
[[gnu::always_inline]] inline float largestMagnitude(const float* in, int columns)
{
    float largest = 0.0f;
#pragma omp simd reduction(max : largest)
    for (int column = 0; column < columns; ++column) {
        const float magnitude = std::abs(in[column]);
        largest = magnitude > largest ? magnitude : largest;
    }
    return largest;
}

} // namespace

WHISPER_VECTOR_CLONES void whisperSoftmaxRow(float* row, int columns)
{
    const float largest = softmaxShift(row, columns);
    float sum = 0.0f;
#pragma omp simd reduction(+ : sum)
    for (int i = 0; i < columns; ++i) {
        row[i] = whisperVectorExp(row[i] - largest);
        sum += row[i];
    }
    const float inverse = sum > 0.0f ? 1.0f / sum : 0.0f;
#pragma omp simd
    for (int i = 0; i < columns; ++i)
        row[i] *= inverse;
}

WHISPER_VECTOR_CLONES float whisperLogSumExpRow(const float* row, int columns)
{
    float largest = -std::numeric_limits<float>::infinity();
#pragma omp simd reduction(max : largest)
    for (int i = 0; i < columns; ++i)
        largest = row[i] > largest ? row[i] : largest;
    if (!std::isfinite(largest))
        return largest;
    // Each lane adds at most a thousand terms ≤ 1 in float; the blocks are added in double.
    constexpr int block = 1024;
    double total = 0.0;
    for (int first = 0; first < columns; first += block) {
        const int last = std::min(columns, first + block);
        float sum = 0.0f;
#pragma omp simd reduction(+ : sum)
        for (int i = first; i < last; ++i)
            sum += whisperVectorExp(row[i] - largest);
        total += double(sum);
    }
    return largest + float(std::log(total));
}

WHISPER_VECTOR_CLONES void whisperGeluRow(float* row, const float* bias, int columns)
{
    if (bias) {
#pragma omp simd
        for (int i = 0; i < columns; ++i)
            row[i] = whisperVectorGelu(row[i] + bias[i]);
    } else {
#pragma omp simd
        for (int i = 0; i < columns; ++i)
            row[i] = whisperVectorGelu(row[i]);
    }
}

// x / (1 + e^−x), the exponent clamped so that a large negative x gives −0, never NaN.
inline float whisperVectorSwish(float x)
{
    return x / (1.0f + whisperVectorExp(-x));
}

WHISPER_VECTOR_CLONES void whisperSwishRow(float* row, int columns)
{
#pragma omp simd
    for (int i = 0; i < columns; ++i)
        row[i] = whisperVectorSwish(row[i]);
}

WHISPER_VECTOR_CLONES void whisperGluRow(const float* in, int width, float* out)
{
#pragma omp simd
    for (int i = 0; i < width; ++i)
        out[i] = in[i] / (1.0f + whisperVectorExp(-in[width + i]));
}

WHISPER_VECTOR_CLONES void whisperAddRow(float* row, const float* bias, int columns)
{
#pragma omp simd
    for (int i = 0; i < columns; ++i)
        row[i] += bias[i];
}

WHISPER_VECTOR_CLONES void whisperLayerNormRow(
    const float* in, int width, const float* gamma, const float* beta, float* out)
{
    float sum = 0.0f;
#pragma omp simd reduction(+ : sum)
    for (int i = 0; i < width; ++i)
        sum += in[i];
    const float mean = sum / float(width);
    float squares = 0.0f;
#pragma omp simd reduction(+ : squares)
    for (int i = 0; i < width; ++i)
        squares += (in[i] - mean) * (in[i] - mean);
    const float inverse = 1.0f / std::sqrt(squares / float(width) + 1e-5f);
#pragma omp simd
    for (int i = 0; i < width; ++i)
        out[i] = (in[i] - mean) * inverse * gamma[i] + beta[i];
}

WHISPER_VECTOR_CLONES float whisperDotRow(const float* a, const float* b, int n)
{
    float sum = 0.0f;
#pragma omp simd reduction(+ : sum)
    for (int i = 0; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

WHISPER_VECTOR_CLONES void whisperAddScaledRow(float* out, float weight, const float* in, int n)
{
#pragma omp simd
    for (int i = 0; i < n; ++i)
        out[i] += weight * in[i];
}

WHISPER_VECTOR_CLONES float whisperQuantizeRow(
    const float* in, int columns, float levels, std::uint8_t shift, std::uint8_t* out)
{
    const float largest = largestMagnitude(in, columns);
    const float scale = largest > 0.0f ? levels / largest : 1.0f;
    const float offset = float(shift);
    constexpr float roundingShift = 12582912.0f; // 1.5 · 2^23: adding it rounds to an integer
    // Held in −128…255 before the conversion to int (a NaN at 0), so that no input makes it undefined;
    // without a shift the byte is the two's complement of a signed level.
#pragma omp simd
    for (int column = 0; column < columns; ++column) {
        const float level = (in[column] * scale + roundingShift) - roundingShift + offset;
        const float held = level >= -128.0f ? (level <= 255.0f ? level : 255.0f) : (level < -128.0f ? -128.0f : 0.0f);
        out[column] = static_cast<std::uint8_t>(static_cast<int>(held));
    }
    return scale;
}

WHISPER_VECTOR_CLONES float whisperQuantizeWeightRow(const float* in, int columns, std::int8_t* out)
{
    const float largest = largestMagnitude(in, columns);
    const float scale = largest > 0.0f ? 127.0f / largest : 127.0f;
    constexpr float roundingShift = 12582912.0f; // 1.5 · 2^23: adding it rounds to an integer
#pragma omp simd
    for (int column = 0; column < columns; ++column) {
        const float rounded = (in[column] * scale + roundingShift) - roundingShift;
        // A NaN fails both comparisons and would reach the conversion: it becomes 0.
        const float held = rounded >= -127.0f ? (rounded <= 127.0f ? rounded : 127.0f) : -127.0f;
        out[column] = static_cast<std::int8_t>(rounded == rounded ? held : 0.0f);
    }
    return scale;
}

WHISPER_VECTOR_CLONES float whisperQuantizeRow16(const float* in, int columns, float levels, std::int16_t* out)
{
    const float largest = largestMagnitude(in, columns);
    const float scale = largest > 0.0f ? levels / largest : 1.0f;
    constexpr float roundingShift = 12582912.0f; // 1.5 · 2^23: adding it rounds to an integer
#pragma omp simd
    for (int column = 0; column < columns; ++column) {
        const float rounded = (in[column] * scale + roundingShift) - roundingShift;
        // A NaN fails both comparisons and would reach the conversion: it becomes 0.
        const float held = rounded >= -levels ? (rounded <= levels ? rounded : levels) : -levels;
        out[column] = static_cast<std::int16_t>(static_cast<int>(rounded == rounded ? held : 0.0f));
    }
    return scale;
}

WHISPER_VECTOR_CLONES void whisperSoftmaxLevelsRow(float* row, int columns, float levels, std::int16_t* out)
{
    const float largest = softmaxShift(row, columns);
    float sum = 0.0f;
#pragma omp simd reduction(+ : sum)
    for (int i = 0; i < columns; ++i) {
        row[i] = whisperProbabilityExp(row[i] - largest);
        sum += row[i];
    }
    const float scale = sum > 0.0f ? levels / sum : 0.0f;
    constexpr float roundingShift = 12582912.0f; // 1.5 · 2^23: adding it rounds to an integer
#pragma omp simd
    for (int i = 0; i < columns; ++i) {
        const float rounded = (row[i] * scale + roundingShift) - roundingShift;
        // Held within [0, levels], a NaN at 0, so that no score makes the conversion undefined.
        const float low = rounded > 0.0f ? rounded : 0.0f;
        out[i] = static_cast<std::int16_t>(static_cast<int>(low < levels ? low : levels));
    }
}

WHISPER_VECTOR_CLONES void whisperDequantizeRow(const std::int32_t* sums, int n, float inputInverse,
    const float* inverseWeightScales, const float* bias, bool accumulate, float* out)
{
    // Four loops, not one with `bias ? bias[column] : 0`: that one becomes a masked load from the null
    // bias, which these CPUs serve through a microcode assist at every vector.
    if (accumulate && bias) {
#pragma omp simd
        for (int column = 0; column < n; ++column)
            out[column]
                += static_cast<float>(sums[column]) * (inputInverse * inverseWeightScales[column]) + bias[column];
    } else if (accumulate) {
#pragma omp simd
        for (int column = 0; column < n; ++column)
            out[column] += static_cast<float>(sums[column]) * (inputInverse * inverseWeightScales[column]) + 0.0f;
    } else if (bias) {
#pragma omp simd
        for (int column = 0; column < n; ++column)
            out[column]
                = static_cast<float>(sums[column]) * (inputInverse * inverseWeightScales[column]) + bias[column];
    } else {
#pragma omp simd
        for (int column = 0; column < n; ++column)
            out[column] = static_cast<float>(sums[column]) * (inputInverse * inverseWeightScales[column]) + 0.0f;
    }
}
