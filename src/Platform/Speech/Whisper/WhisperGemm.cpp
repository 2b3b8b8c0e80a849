#include "Platform/Speech/Whisper/WhisperGemm.h"

#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperVectorMath.h"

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
    matrix.inverseScales.resize(static_cast<std::size_t>(matrix.rows));
    for (int row = 0; row < matrix.rows; ++row) {
        const float* values = matrix.values.data() + row * columns;
        float largest = 0.0f;
        for (std::size_t column = 0; column < columns; ++column)
            largest = std::max(largest, std::abs(values[column]));
        const float scale = largest > 0.0f ? 127.0f / largest : 127.0f;
        matrix.scales[row] = scale;
        matrix.inverseScales[row] = 1.0f / scale;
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
void whisperLinearInt8(
    const float* x, int rows, const WhisperMatrix& w, float* y, WhisperGemmScratch& scratch, WhisperLinearOutput output)
{
    const int k = w.columns;
    const int n = w.rows;
    scratch.reserve(std::int64_t(rows) * k, rows, std::int64_t(rows) * n);
#pragma omp parallel for schedule(static)
    for (int row = 0; row < rows; ++row)
        scratch.inputScales[row] = whisperQuantizeRow(x + std::int64_t(row) * k, k, whisperActivationLevels,
            whisperActivationShift, scratch.quantizedInput.data() + std::int64_t(row) * k);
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
        float* out = y + std::int64_t(row) * n;
        whisperDequantizeRow(scratch.sums.data() + std::int64_t(row) * n, n, 1.0f / scratch.inputScales[row],
            w.inverseScales.data(), bias, output == WhisperLinearOutput::accumulate, out);
        if (output == WhisperLinearOutput::gelu)
            whisperGeluRow(out, nullptr, n);
    }
}

} // namespace

void whisperLinear(
    const float* x, int rows, const WhisperMatrix& w, float* y, WhisperGemmScratch& scratch, WhisperLinearOutput output)
{
    if (rows <= 0)
        return;
    if (w.isQuantized()) {
        whisperLinearInt8(x, rows, w, y, scratch, output);
        return;
    }
    const int n = w.rows;
    const bool accumulate = output == WhisperLinearOutput::accumulate;
    whisperSgemm(
        true, rows, n, w.columns, 1.0f, x, w.columns, w.values.data(), w.columns, accumulate ? 1.0f : 0.0f, y, n);
    const float* bias = w.bias.empty() ? nullptr : w.bias.data();
    if (!bias && output != WhisperLinearOutput::gelu)
        return;
#pragma omp parallel for schedule(static)
    for (int row = 0; row < rows; ++row) {
        float* out = y + std::int64_t(row) * n;
        if (output == WhisperLinearOutput::gelu)
            whisperGeluRow(out, bias, n);
        else
            whisperAddRow(out, bias, n);
    }
}
