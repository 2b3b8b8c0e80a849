#include "Platform/Speech/Whisper/WhisperGemm.h"

#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperComputePool.h"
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
        matrix.scales[row] = whisperQuantizeWeightRow(
            matrix.values.data() + row * columns, matrix.columns, matrix.quantized.data() + row * columns);
        matrix.inverseScales[row] = 1.0f / matrix.scales[row];
    }
    std::vector<float>().swap(matrix.values);
}

namespace {

// Below this many multiply-adds a product runs on one thread.
constexpr std::int64_t whisperParallelProduct = std::int64_t(1) << 18;

// Output columns are shared out in whole steps of this many: cache lines of the results.
constexpr int whisperColumnStep = 16;
// A product of this many rows or more is shared out in at least this many steps (128 columns) each.
constexpr int whisperManyRows = 64;
constexpr std::int64_t whisperManyRowsSteps = 8;

void whisperSgemmOnce(bool transposeB, int m, int n, int k, float alpha, const float* a, int lda, const float* b,
    int ldb, float beta, float* c, int ldc)
{
    if (dnnl_sgemm('N', transposeB ? 'T' : 'N', m, n, k, alpha, a, lda, b, ldb, beta, c, ldc) != dnnl_success)
        throw SpeechEngineError(
            QStringLiteral("the matrix library refused a product of %1×%2×%3").arg(m).arg(n).arg(k));
}

// Calls columns(first, last) over [0, n) in whole column steps, on the pool's threads when the
// product of rows × n × k is worth sharing.
void whisperByColumns(int rows, int n, int k, const std::function<void(int first, int last)>& columns)
{
    const std::int64_t steps = (n + whisperColumnStep - 1) / whisperColumnStep;
    // The library packs all of x again for each share: shares of many rows take many columns.
    const std::int64_t grain = std::int64_t(rows) * n * k < whisperParallelProduct ? steps
        : rows >= whisperManyRows                                                  ? whisperManyRowsSteps
                                                                                   : 1;
    WhisperComputePool::parallelFor(steps, grain, [&](std::int64_t first, std::int64_t last, int) {
        columns(int(first) * whisperColumnStep, std::min<int>(n, int(last) * whisperColumnStep));
    });
}

} // namespace

void whisperSgemm(bool transposeB, int m, int n, int k, float alpha, const float* a, int lda, const float* b, int ldb,
    float beta, float* c, int ldc)
{
    // Two shares of rows, as the library split it itself on two threads: int8 decodes turn on the
    // last bits of the log-mel this computes.
    const std::int64_t grain = std::int64_t(m) * n * k >= whisperParallelProduct ? (m + 1) / 2 : m;
    WhisperComputePool::parallelFor(m, grain, [&](std::int64_t first, std::int64_t last, int) {
        whisperSgemmOnce(
            transposeB, int(last - first), n, k, alpha, a + first * lda, lda, b, ldb, beta, c + first * ldc, ldc);
    });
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
    WhisperComputePool::parallelFor(
        rows, std::max<std::int64_t>(1, whisperParallelItems / k), [&](std::int64_t first, std::int64_t last, int) {
            for (std::int64_t row = first; row < last; ++row)
                scratch.inputScales[row] = whisperQuantizeRow(x + row * k, k, whisperActivationLevels,
                    whisperActivationShift, scratch.quantizedInput.data() + row * k);
        });
    const std::int32_t noOffset = 0;
    const float* bias = w.bias.empty() ? nullptr : w.bias.data();
    whisperByColumns(rows, n, k, [&](int first, int last) {
        std::int32_t* sums = scratch.sums.data() + first;
        // C = (A − shift) · Bᵀ: the library subtracts the shift's share of each weight row itself.
        if (dnnl_gemm_u8s8s32('N', 'T', 'F', rows, last - first, k, 1.0f, scratch.quantizedInput.data(), k,
                whisperActivationShift, w.quantized.data() + std::int64_t(first) * k, k, 0, 0.0f, sums, n, &noOffset)
            != dnnl_success)
            throw SpeechEngineError(
                QStringLiteral("the matrix library refused an int8 product of %1×%2×%3").arg(rows).arg(n).arg(k));
        for (int row = 0; row < rows; ++row) {
            float* out = y + std::int64_t(row) * n + first;
            whisperDequantizeRow(sums + std::int64_t(row) * n, last - first, 1.0f / scratch.inputScales[row],
                w.inverseScales.data() + first, bias ? bias + first : nullptr,
                output == WhisperLinearOutput::accumulate, out);
            if (output == WhisperLinearOutput::gelu)
                whisperGeluRow(out, nullptr, last - first);
        }
    });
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
    const std::int64_t steps = (n + whisperFewRowsColumnStep - 1) / whisperFewRowsColumnStep;
    WhisperComputePool::parallelFor(
        steps, std::int64_t(n) * k >= (1 << 19) ? 1 : steps, [&](std::int64_t firstStep, std::int64_t lastStep, int) {
            const int first = int(firstStep) * whisperFewRowsColumnStep;
            const int last = std::min<int>(n, int(lastStep) * whisperFewRowsColumnStep);
            if (quantized) {
                whisperFewRowsProductInt8(
                    quantizedInput, rows, k, w.quantized.data(), first, last, scratch.sums.data(), n);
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
        });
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
    const int k = w.columns;
    const bool accumulate = output == WhisperLinearOutput::accumulate;
    const float* bias = w.bias.empty() ? nullptr : w.bias.data();
    whisperByColumns(rows, n, k, [&](int first, int last) {
        whisperSgemmOnce(true, rows, last - first, k, 1.0f, x, k, w.values.data() + std::int64_t(first) * k, k,
            accumulate ? 1.0f : 0.0f, y + first, n);
        if (!bias && output != WhisperLinearOutput::gelu)
            return;
        for (int row = 0; row < rows; ++row) {
            float* out = y + std::int64_t(row) * n + first;
            if (output == WhisperLinearOutput::gelu)
                whisperGeluRow(out, bias ? bias + first : nullptr, last - first);
            else
                whisperAddRow(out, bias + first, last - first);
        }
    });
}
