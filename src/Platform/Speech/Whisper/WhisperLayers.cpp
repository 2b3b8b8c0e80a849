#include "Platform/Speech/Whisper/WhisperLayers.h"

#include "Platform/Speech/Whisper/WhisperGemm.h"

#include <algorithm>
#include <cmath>
#include <limits>

void whisperLayerNorm(const float* x, int rows, int width, const WhisperLayerNorm& norm, float* y)
{
    const float* gamma = norm.gamma.data();
    const float* beta = norm.beta.data();
#pragma omp parallel for schedule(static)
    for (int row = 0; row < rows; ++row) {
        const float* in = x + long(row) * width;
        float* out = y + long(row) * width;
        double sum = 0.0;
        for (int i = 0; i < width; ++i)
            sum += in[i];
        const float mean = static_cast<float>(sum / width);
        double squares = 0.0;
        for (int i = 0; i < width; ++i) {
            const float centred = in[i] - mean;
            squares += double(centred) * centred;
        }
        const float inverse = static_cast<float>(1.0 / std::sqrt(squares / width + 1e-5));
        for (int i = 0; i < width; ++i)
            out[i] = (in[i] - mean) * inverse * gamma[i] + beta[i];
    }
}

void whisperGelu(float* x, long items)
{
    constexpr float inverseRootTwo = 0.70710678118654752f;
#pragma omp parallel for schedule(static)
    for (long i = 0; i < items; ++i)
        x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * inverseRootTwo));
}

void whisperAddInPlace(float* x, const float* y, long items)
{
#pragma omp parallel for simd schedule(static)
    for (long i = 0; i < items; ++i)
        x[i] += y[i];
}

namespace {

void whisperSoftmaxRow(float* row, int columns)
{
    float largest = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < columns; ++i)
        largest = std::max(largest, row[i]);
    float sum = 0.0f;
    for (int i = 0; i < columns; ++i) {
        row[i] = std::exp(row[i] - largest);
        sum += row[i];
    }
    const float inverse = 1.0f / sum;
    for (int i = 0; i < columns; ++i)
        row[i] *= inverse;
}

float whisperDot(const float* a, const float* b, int n)
{
    float sum = 0.0f;
#pragma omp simd reduction(+ : sum)
    for (int i = 0; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

} // namespace

void whisperSoftmaxRows(float* x, int rows, int columns, int ldx)
{
#pragma omp parallel for schedule(static)
    for (int row = 0; row < rows; ++row)
        whisperSoftmaxRow(x + long(row) * ldx, columns);
}

void whisperFullAttention(const float* q, int ldq, const float* k, int ldk, const float* v, int ldv, int queries,
    int keys, int heads, int dHead, float* scores, float* out, int ldo, float* const* headScores)
{
    const float scale = 1.0f / std::sqrt(static_cast<float>(dHead));
    for (int head = 0; head < heads; ++head) {
        const int offset = head * dHead;
        // scores[queries, keys] = q_h · k_hᵀ / √dHead
        whisperSgemm(true, queries, keys, dHead, scale, q + offset, ldq, k + offset, ldk, 0.0f, scores, keys);
        if (headScores && headScores[head])
            std::copy(scores, scores + long(queries) * keys, headScores[head]);
        whisperSoftmaxRows(scores, queries, keys, keys);
        // out_h[queries, dHead] = scores · v_h
        whisperSgemm(false, queries, dHead, keys, 1.0f, scores, keys, v + offset, ldv, 0.0f, out + offset, ldo);
    }
}

void whisperCausalAttention(const float* q, int ldq, const float* k, const float* v, int ldkv, int start, int queries,
    int heads, int dHead, float* scores, float* out, int ldo)
{
    const float scale = 1.0f / std::sqrt(static_cast<float>(dHead));
    const int keys = start + queries;
#pragma omp parallel for collapse(2) schedule(static)
    for (int head = 0; head < heads; ++head) {
        for (int query = 0; query < queries; ++query) {
            const int offset = head * dHead;
            const int visible = start + query + 1;
            float* row = scores + (long(head) * queries + query) * keys;
            const float* qRow = q + long(query) * ldq + offset;
            for (int key = 0; key < visible; ++key)
                row[key] = whisperDot(qRow, k + long(key) * ldkv + offset, dHead) * scale;
            whisperSoftmaxRow(row, visible);
            float* outRow = out + long(query) * ldo + offset;
            std::fill(outRow, outRow + dHead, 0.0f);
            for (int key = 0; key < visible; ++key) {
                const float weight = row[key];
                const float* vRow = v + long(key) * ldkv + offset;
#pragma omp simd
                for (int i = 0; i < dHead; ++i)
                    outRow[i] += weight * vRow[i];
            }
        }
    }
}
