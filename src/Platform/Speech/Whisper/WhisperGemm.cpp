#include "Platform/Speech/Whisper/WhisperGemm.h"

#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperVectorMath.h"

#include <algorithm>
#include <cmath>

#include <omp.h>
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
        matrix.scales[row] = whisperQuantizeWeightRow(
            matrix.values.data() + row * columns, matrix.columns, matrix.quantized.data() + row * columns);
        matrix.inverseScales[row] = 1.0f / matrix.scales[row];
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
#pragma omp parallel for schedule(static) if (std::int64_t(rows) * k >= whisperParallelItems)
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
#pragma omp parallel for schedule(static) if (std::int64_t(rows) * n >= whisperParallelItems)
    for (int row = 0; row < rows; ++row) {
        float* out = y + std::int64_t(row) * n;
        whisperDequantizeRow(scratch.sums.data() + std::int64_t(row) * n, n, 1.0f / scratch.inputScales[row],
            w.inverseScales.data(), bias, output == WhisperLinearOutput::accumulate, out);
        if (output == WhisperLinearOutput::gelu)
            whisperGeluRow(out, nullptr, n);
    }
}

// The products of up to this many rows read the weights once in a kernel of our own, split by output
// columns over the team: the library's general product packs the weights first, which costs as much
// as the product itself for a decoder step.
constexpr int whisperFewRowsLimit = 1;

// Columns per share of the few-row product: whole cache lines of the sums.
constexpr int whisperFewRowsColumnStep = 16;

void whisperLinearFewRows(
    const float* x, int rows, const WhisperMatrix& w, float* y, WhisperGemmScratch& scratch, WhisperLinearOutput output)
{
    const int k = w.columns;
    const int n = w.rows;
    const bool quantized = w.isQuantized();
    if (quantized) {
        scratch.reserve(std::int64_t(rows) * k, rows, std::int64_t(rows) * n);
        for (int row = 0; row < rows; ++row)
            scratch.inputScales[row] = whisperQuantizeRow(x + std::int64_t(row) * k, k, whisperActivationLevels, 0,
                scratch.quantizedInput.data() + std::int64_t(row) * k);
    }
    const auto* quantizedInput = reinterpret_cast<const std::int8_t*>(scratch.quantizedInput.data());
    const float* bias = w.bias.empty() ? nullptr : w.bias.data();
    const bool accumulate = output == WhisperLinearOutput::accumulate;
    // Splitting pays for itself from about 2 MB of float32 weights on.
    const int shares = std::int64_t(n) * k >= (1 << 19) ? omp_get_max_threads() : 1;
#pragma omp parallel for schedule(static) num_threads(shares)
    for (int share = 0; share < shares; ++share) {
        const auto bound = [&](int index) {
            return int(std::int64_t(n) * index / shares) / whisperFewRowsColumnStep * whisperFewRowsColumnStep;
        };
        const int first = bound(share);
        const int last = share + 1 == shares ? n : bound(share + 1);
        if (quantized) {
            whisperFewRowsProductInt8(quantizedInput, rows, k, w.quantized.data(), first, last, scratch.sums.data(), n);
            for (int row = 0; row < rows; ++row)
                whisperDequantizeRow(scratch.sums.data() + std::int64_t(row) * n + first, last - first,
                    1.0f / scratch.inputScales[row], w.inverseScales.data() + first, bias ? bias + first : nullptr,
                    accumulate, y + std::int64_t(row) * n + first);
        } else {
            whisperFewRowsProduct(x, rows, k, w.values.data(), first, last, y, n, accumulate);
            if (bias && output != WhisperLinearOutput::gelu)
                for (int row = 0; row < rows; ++row)
                    whisperAddRow(y + std::int64_t(row) * n + first, bias + first, last - first);
        }
        if (output == WhisperLinearOutput::gelu)
            for (int row = 0; row < rows; ++row)
                whisperGeluRow(
                    y + std::int64_t(row) * n + first, quantized || !bias ? nullptr : bias + first, last - first);
    }
}

} // namespace

void whisperLinear(
    const float* x, int rows, const WhisperMatrix& w, float* y, WhisperGemmScratch& scratch, WhisperLinearOutput output)
{
    if (rows <= 0)
        return;
    if (rows <= whisperFewRowsLimit) {
        whisperLinearFewRows(x, rows, w, y, scratch, output);
        return;
    }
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
#pragma omp parallel for schedule(static) if (std::int64_t(rows) * n >= whisperParallelItems)
    for (int row = 0; row < rows; ++row) {
        float* out = y + std::int64_t(row) * n;
        if (output == WhisperLinearOutput::gelu)
            whisperGeluRow(out, bias, n);
        else
            whisperAddRow(out, bias, n);
    }
}
