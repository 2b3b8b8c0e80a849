#include "Platform/Speech/Whisper/WhisperGemm.h"

#include "Platform/Speech/SpeechEngine.h"

#include <algorithm>
#include <cmath>

#include <oneapi/dnnl/dnnl.h>

void WhisperGemmScratch::reserve(std::int64_t inputItems, int rows, std::int64_t outputItems)
{
    quantizedInput.resize(std::max<std::size_t>(quantizedInput.size(), static_cast<std::size_t>(inputItems)));
    inputScales.resize(std::max<std::size_t>(inputScales.size(), static_cast<std::size_t>(rows)));
    sums.resize(std::max<std::size_t>(sums.size(), static_cast<std::size_t>(outputItems)));
}

void whisperQuantizeRows(WhisperMatrix& matrix)
{
    const auto columns = static_cast<std::size_t>(matrix.columns);
    matrix.quantized.resize(matrix.values.size());
    matrix.scales.resize(static_cast<std::size_t>(matrix.rows));
    for (int row = 0; row < matrix.rows; ++row) {
        const float* values = matrix.values.data() + row * columns;
        float largest = 0.0f;
        for (std::size_t column = 0; column < columns; ++column)
            largest = std::max(largest, std::abs(values[column]));
        const float scale = largest > 0.0f ? 127.0f / largest : 127.0f;
        matrix.scales[row] = scale;
        std::int8_t* quantized = matrix.quantized.data() + row * columns;
        for (std::size_t column = 0; column < columns; ++column)
            quantized[column]
                = static_cast<std::int8_t>(std::clamp(std::nearbyint(values[column] * scale), -127.0f, 127.0f));
    }
    std::vector<float>().swap(matrix.values);
}

void whisperSgemm(bool transposeB, int m, int n, int k, float alpha, const float* a, int lda, const float* b, int ldb,
    float beta, float* c, int ldc)
{
    if (dnnl_sgemm('N', transposeB ? 'T' : 'N', m, n, k, alpha, a, lda, b, ldb, beta, c, ldc) != dnnl_success)
        throw SpeechEngineError(
            QStringLiteral("the matrix library refused a product of %1×%2×%3").arg(m).arg(n).arg(k));
}

namespace {

// Activations take 7 bits and are shifted to unsigned: CPUs without VNNI add pairs of u8 × s8
// products in 16 bits, which saturate above 2 · 127 · 127, so 8-bit activations would overflow there.
constexpr float whisperActivationLevels = 63.0f;
constexpr std::uint8_t whisperActivationShift = 64;

// y[rows, n] = x[rows, k] · wᵀ with int8 weights: x is quantized per row, the int32 sums are scaled back.
void whisperLinearInt8(const float* x, int rows, const WhisperMatrix& w, float* y, WhisperGemmScratch& scratch)
{
    const int k = w.columns;
    const int n = w.rows;
    scratch.reserve(std::int64_t(rows) * k, rows, std::int64_t(rows) * n);
#pragma omp parallel for schedule(static)
    for (int row = 0; row < rows; ++row) {
        const float* in = x + std::int64_t(row) * k;
        float largest = 0.0f;
        for (int column = 0; column < k; ++column)
            largest = std::max(largest, std::abs(in[column]));
        const float scale = largest > 0.0f ? whisperActivationLevels / largest : 1.0f;
        scratch.inputScales[row] = scale;
        std::uint8_t* out = scratch.quantizedInput.data() + std::int64_t(row) * k;
        for (int column = 0; column < k; ++column)
            out[column] = static_cast<std::uint8_t>(std::nearbyint(in[column] * scale) + whisperActivationShift);
    }
    const std::int32_t noOffset = 0;
    // C = (A − shift) · Bᵀ: the library subtracts the shift's share of each weight row itself.
    if (dnnl_gemm_u8s8s32('N', 'T', 'F', rows, n, k, 1.0f, scratch.quantizedInput.data(), k, whisperActivationShift,
            w.quantized.data(), k, 0, 0.0f, scratch.sums.data(), n, &noOffset)
        != dnnl_success)
        throw SpeechEngineError(
            QStringLiteral("the matrix library refused an int8 product of %1×%2×%3").arg(rows).arg(n).arg(k));
    const float* bias = w.bias.empty() ? nullptr : w.bias.data();
#pragma omp parallel for schedule(static)
    for (int row = 0; row < rows; ++row) {
        const std::int32_t* sums = scratch.sums.data() + std::int64_t(row) * n;
        float* out = y + std::int64_t(row) * n;
        const float inverseInput = 1.0f / scratch.inputScales[row];
        for (int column = 0; column < n; ++column)
            out[column]
                = static_cast<float>(sums[column]) * (inverseInput / w.scales[column]) + (bias ? bias[column] : 0.0f);
    }
}

} // namespace

void whisperLinear(const float* x, int rows, const WhisperMatrix& w, float* y, WhisperGemmScratch& scratch)
{
    if (rows <= 0)
        return;
    if (w.isQuantized()) {
        whisperLinearInt8(x, rows, w, y, scratch);
        return;
    }
    const int n = w.rows;
    whisperSgemm(true, rows, n, w.columns, 1.0f, x, w.columns, w.values.data(), w.columns, 0.0f, y, n);
    if (w.bias.empty())
        return;
#pragma omp parallel for schedule(static)
    for (int row = 0; row < rows; ++row) {
        float* out = y + std::int64_t(row) * n;
        for (int column = 0; column < n; ++column)
            out[column] += w.bias[column];
    }
}
