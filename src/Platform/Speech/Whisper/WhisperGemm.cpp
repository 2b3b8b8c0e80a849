#include "Platform/Speech/Whisper/WhisperGemm.h"

#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperVectorMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>

#include <immintrin.h>

#include <oneapi/dnnl/dnnl.h>

void WhisperGemmScratch::reserve(std::int64_t inputItems, int rows)
{
    quantizedInput.resize(std::max<std::size_t>(quantizedInput.size(), static_cast<std::size_t>(inputItems)));
    inputInverses.resize(std::max<std::size_t>(inputInverses.size(), static_cast<std::size_t>(rows)));
}

void whisperQuantizeRows(WhisperMatrix& matrix)
{
    const int columns = matrix.columns;
    const int groups = matrix.groups();
    constexpr int panelRows = WhisperMatrix::panelRows;
    constexpr int group = WhisperMatrix::quantizedGroup;
    matrix.quantized.assign(std::size_t(matrix.panels()) * groups * panelRows * group, 0);
    matrix.quantizedSums.assign(std::size_t(matrix.panels()) * panelRows, 0);
    matrix.scales.resize(static_cast<std::size_t>(matrix.rows));
    matrix.inverseScales.resize(static_cast<std::size_t>(matrix.rows));
    std::vector<std::int8_t> row(static_cast<std::size_t>(columns));
    for (int r = 0; r < matrix.rows; ++r) {
        matrix.scales[r]
            = whisperQuantizeWeightRow(matrix.values.data() + std::size_t(r) * columns, columns, row.data());
        matrix.inverseScales[r] = 1.0f / matrix.scales[r];
        std::int8_t* panel = matrix.quantized.data() + std::size_t(r / panelRows) * groups * panelRows * group;
        for (int column = 0; column < columns; ++column) {
            panel[(column / group * panelRows + r % panelRows) * group + column % group] = row[column];
            matrix.quantizedSums[r] += row[column];
        }
    }
    std::vector<float>().swap(matrix.values);
    matrix.layout = WhisperMatrix::Layout::quantizedPanels;
}

namespace {

void whisperPackPanelsOf(WhisperMatrix& matrix, int panelRows, WhisperMatrix::Layout layout)
{
    const std::size_t columns = matrix.columns;
    const std::size_t panels = (matrix.rows + panelRows - 1) / panelRows;
    std::vector<float> packed(panels * columns * panelRows, 0.0f);
    for (int r = 0; r < matrix.rows; ++r)
        for (std::size_t column = 0; column < columns; ++column)
            packed[(std::size_t(r / panelRows) * columns + column) * panelRows + r % panelRows]
                = matrix.values[r * columns + column];
    matrix.values = std::move(packed);
    matrix.layout = layout;
}

} // namespace

void whisperPackPanels(WhisperMatrix& matrix)
{
    whisperPackPanelsOf(matrix, WhisperMatrix::panelRows, WhisperMatrix::Layout::panels);
}

void whisperPackWidePanels(WhisperMatrix& matrix)
{
    whisperPackPanelsOf(matrix, WhisperMatrix::widePanelRows, WhisperMatrix::Layout::widePanels);
}

bool whisperHasAvx512()
{
    static const bool supported = __builtin_cpu_supports("avx512f");
    return supported;
}

void whisperMatrixRow(const WhisperMatrix& matrix, int row, float* out)
{
    constexpr int panelRows = WhisperMatrix::panelRows;
    constexpr int group = WhisperMatrix::quantizedGroup;
    const std::size_t columns = matrix.columns;
    const std::size_t panel = row / panelRows;
    const int within = row % panelRows;
    switch (matrix.layout) {
    case WhisperMatrix::Layout::rows:
        std::copy_n(matrix.values.data() + row * columns, columns, out);
        return;
    case WhisperMatrix::Layout::panels:
        for (std::size_t column = 0; column < columns; ++column)
            out[column] = matrix.values[(panel * columns + column) * panelRows + within];
        return;
    case WhisperMatrix::Layout::widePanels: {
        constexpr int wide = WhisperMatrix::widePanelRows;
        const std::size_t widePanel = row / wide;
        for (std::size_t column = 0; column < columns; ++column)
            out[column] = matrix.values[(widePanel * columns + column) * wide + row % wide];
        return;
    }
    case WhisperMatrix::Layout::quantizedPanels: {
        const std::int8_t* q = matrix.quantized.data() + panel * matrix.groups() * panelRows * group;
        const float inverse = 1.0f / matrix.scales[row];
        for (std::size_t column = 0; column < columns; ++column)
            out[column] = q[(column / group * panelRows + within) * group + column % group] * inverse;
        return;
    }
    }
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
// products in 16 bits (vpmaddubsw), which saturate above 32767; (63 + 64) · 127 · 2 = 32258 stays below.
constexpr float whisperActivationLevels = 63.0f;
constexpr std::uint8_t whisperActivationShift = 64;

constexpr int whisperPanelRows = WhisperMatrix::panelRows;
constexpr int whisperGroup = WhisperMatrix::quantizedGroup;

// Our kernels work in tiles of up to this many rows of x by a few panels (8 outputs each): the
// tile's sums stay in registers, each weight load feeds every row of the tile.
constexpr int whisperTileRows = 4;
// A lone row past whole tiles joins the last of them: beam search's five rows then pass over each
// panel once instead of twice.
constexpr int whisperTileRowsMost = whisperTileRows + 1;
// Outputs per share of our kernels' products; a share's weights stay in the core's L2 cache while
// every tile of rows passes over them.
constexpr int whisperBlockColumns = 64;

// Panels per tile: more for fewer rows, so that the few-row products of the decoder keep as many
// independent sums in flight; 16 ymm registers hold rows · panels sums plus the loads. The byte
// tiles' products pass through two more registers: at five rows by two panels GCC keeps sums on the
// stack, so five rows of bytes take one panel at a time.
constexpr int whisperTilePanels(int rows, bool bytes)
{
    if (bytes && rows == whisperTileRowsMost)
        return 1;
    return rows <= 2 ? 4 : 2;
}

bool whisperHasAvx2()
{
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported;
}

// Where an int8 tile's results go: out[r, ·] (=, or += when `accumulate`) sums · (inputInverses[r] ·
// inverseScales) + bias, bias null or from the tile's first output like inverseScales; without `out`
// (a tile past the last output) the sums themselves, to sums[r, ·] [R, 32].
struct WhisperInt8Epilogue
{
    const float* inputInverses;
    const float* inverseScales;
    const float* bias;
    bool accumulate;
    float* out;
    int ldOut;
    std::int32_t* sums;
};
constexpr int whisperTileSumsColumns = 32;

// The int8 tile of 4 rows by 2 panels, the encoder's, in assembly: sums[r][p] = Σ_g a[r, 4g … 4g+3] ·
// panel p's group g, before the shift. As intrinsics GCC keeps one of the eight sums on the stack, and
// its store and reload bound every group.
__attribute__((target("avx2"))) void whisperInt8Sums4x2(const std::uint8_t* a, int lda, const std::int8_t* w,
    std::size_t panelBytes, int groups, std::int32_t (&sums)[4][2][whisperPanelRows])
{
    const std::uint8_t* a3 = a + 3 * std::size_t(lda);
    const std::size_t ld = std::size_t(lda);
    asm volatile("vpxor %%ymm0, %%ymm0, %%ymm0\n\t"
                 "vmovdqa %%ymm0, %%ymm1\n\t"
                 "vmovdqa %%ymm0, %%ymm2\n\t"
                 "vmovdqa %%ymm0, %%ymm3\n\t"
                 "vmovdqa %%ymm0, %%ymm4\n\t"
                 "vmovdqa %%ymm0, %%ymm5\n\t"
                 "vmovdqa %%ymm0, %%ymm6\n\t"
                 "vmovdqa %%ymm0, %%ymm7\n\t"
                 "vpcmpeqw %%ymm15, %%ymm15, %%ymm15\n\t"
                 "vpsrlw $15, %%ymm15, %%ymm15\n\t"
                 "test %[n], %[n]\n\t"
                 "jz 2f\n\t"
                 "1:\n\t"
                 "vmovdqu (%[w]), %%ymm8\n\t"
                 "vmovdqu (%[w],%[pb]), %%ymm9\n\t"
                 "vpbroadcastd (%[a]), %%ymm10\n\t"
                 "vpmaddubsw %%ymm8, %%ymm10, %%ymm11\n\t"
                 "vpmaddubsw %%ymm9, %%ymm10, %%ymm12\n\t"
                 "vpmaddwd %%ymm15, %%ymm11, %%ymm11\n\t"
                 "vpmaddwd %%ymm15, %%ymm12, %%ymm12\n\t"
                 "vpaddd %%ymm11, %%ymm0, %%ymm0\n\t"
                 "vpaddd %%ymm12, %%ymm1, %%ymm1\n\t"
                 "vpbroadcastd (%[a],%[ld]), %%ymm13\n\t"
                 "vpmaddubsw %%ymm8, %%ymm13, %%ymm11\n\t"
                 "vpmaddubsw %%ymm9, %%ymm13, %%ymm12\n\t"
                 "vpmaddwd %%ymm15, %%ymm11, %%ymm11\n\t"
                 "vpmaddwd %%ymm15, %%ymm12, %%ymm12\n\t"
                 "vpaddd %%ymm11, %%ymm2, %%ymm2\n\t"
                 "vpaddd %%ymm12, %%ymm3, %%ymm3\n\t"
                 "vpbroadcastd (%[a],%[ld],2), %%ymm10\n\t"
                 "vpmaddubsw %%ymm8, %%ymm10, %%ymm11\n\t"
                 "vpmaddubsw %%ymm9, %%ymm10, %%ymm12\n\t"
                 "vpmaddwd %%ymm15, %%ymm11, %%ymm11\n\t"
                 "vpmaddwd %%ymm15, %%ymm12, %%ymm12\n\t"
                 "vpaddd %%ymm11, %%ymm4, %%ymm4\n\t"
                 "vpaddd %%ymm12, %%ymm5, %%ymm5\n\t"
                 "vpbroadcastd (%[a3]), %%ymm13\n\t"
                 "vpmaddubsw %%ymm8, %%ymm13, %%ymm11\n\t"
                 "vpmaddubsw %%ymm9, %%ymm13, %%ymm12\n\t"
                 "vpmaddwd %%ymm15, %%ymm11, %%ymm11\n\t"
                 "vpmaddwd %%ymm15, %%ymm12, %%ymm12\n\t"
                 "vpaddd %%ymm11, %%ymm6, %%ymm6\n\t"
                 "vpaddd %%ymm12, %%ymm7, %%ymm7\n\t"
                 "add $4, %[a]\n\t"
                 "add $4, %[a3]\n\t"
                 "add $32, %[w]\n\t"
                 "dec %[n]\n\t"
                 "jnz 1b\n\t"
                 "2:\n\t"
                 "vmovdqa %%ymm0, (%[sums])\n\t"
                 "vmovdqa %%ymm1, 32(%[sums])\n\t"
                 "vmovdqa %%ymm2, 64(%[sums])\n\t"
                 "vmovdqa %%ymm3, 96(%[sums])\n\t"
                 "vmovdqa %%ymm4, 128(%[sums])\n\t"
                 "vmovdqa %%ymm5, 160(%[sums])\n\t"
                 "vmovdqa %%ymm6, 192(%[sums])\n\t"
                 "vmovdqa %%ymm7, 224(%[sums])\n\t"
                 : [a] "+r"(a), [a3] "+r"(a3), [w] "+r"(w), [n] "+r"(groups)
                 : [ld] "r"(ld), [pb] "r"(panelBytes), [sums] "r"(&sums[0][0][0])
                 : "cc", "memory", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
                 "xmm10", "xmm11", "xmm12", "xmm13", "xmm15");
}

// out[r, 0 … 8·P) from the integer sums of a[r, ·] against P panels, `panelBytes` apart, for r < R, as
// `epilogue` says; `groups` groups of 4 bytes of a (a pair of 16-bit levels, or four bytes) against 32
// bytes of each panel. Bytes: Σ u8 · s8 through vpmaddubsw, less 64 · Σq for the activations' shift;
// `wide`: Σ s16 · s16 through vpmaddwd, which costs these cores the same per multiply-add. Exact in int32.
template <int R, int P, bool wide>
__attribute__((target("avx2,fma"))) void whisperIntegerTile(const std::uint8_t* a, int lda, const std::int8_t* w,
    std::size_t panelBytes, int groups, const std::int32_t* weightSums, const WhisperInt8Epilogue& epilogue)
{
    __m256i acc[R][P];
    if constexpr (R == 4 && P == 2 && !wide) {
        alignas(32) std::int32_t sums[R][P][whisperPanelRows];
        whisperInt8Sums4x2(a, lda, w, panelBytes, groups, sums);
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r)
#pragma GCC unroll 8
            for (int p = 0; p < P; ++p)
                acc[r][p] = _mm256_load_si256(reinterpret_cast<const __m256i*>(sums[r][p]));
    } else {
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r)
#pragma GCC unroll 8
            for (int p = 0; p < P; ++p)
                acc[r][p] = _mm256_setzero_si256();
        const __m256i ones = _mm256_set1_epi16(1);
        for (int g = 0; g < groups; ++g) {
            __m256i weights[P];
#pragma GCC unroll 8
            for (int p = 0; p < P; ++p)
                weights[p]
                    = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + p * panelBytes + std::size_t(g) * 32));
#pragma GCC unroll 8
            for (int r = 0; r < R; ++r) {
                std::int32_t four;
                std::memcpy(&four, a + std::size_t(r) * lda + std::size_t(g) * 4, sizeof four);
                const __m256i activations = _mm256_set1_epi32(four);
#pragma GCC unroll 8
                for (int p = 0; p < P; ++p) {
                    const __m256i pairs = wide ? _mm256_madd_epi16(activations, weights[p])
                                               : _mm256_madd_epi16(_mm256_maddubs_epi16(activations, weights[p]), ones);
                    acc[r][p] = _mm256_add_epi32(pairs, acc[r][p]);
                }
            }
        }
    }
    const __m256 zero = _mm256_setzero_ps();
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) {
        const __m256i shift = wide
            ? _mm256_setzero_si256()
            : _mm256_slli_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weightSums + p * whisperPanelRows)), 6);
        if (!epilogue.out) {
#pragma GCC unroll 8
            for (int r = 0; r < R; ++r)
                _mm256_storeu_si256(
                    reinterpret_cast<__m256i*>(epilogue.sums + r * whisperTileSumsColumns + p * whisperPanelRows),
                    _mm256_sub_epi32(acc[r][p], shift));
            continue;
        }
        const __m256 scales = _mm256_loadu_ps(epilogue.inverseScales + p * whisperPanelRows);
        const __m256 bias = epilogue.bias ? _mm256_loadu_ps(epilogue.bias + p * whisperPanelRows) : zero;
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) {
            // As whisperDequantizeRow rounds it: sum · (inputInverse · scale) + bias in one FMA, then the add.
            const __m256 factor = _mm256_mul_ps(_mm256_set1_ps(epilogue.inputInverses[r]), scales);
            __m256 value = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(acc[r][p], shift)), factor, bias);
            float* out = epilogue.out + std::size_t(r) * epilogue.ldOut + p * whisperPanelRows;
            if (epilogue.accumulate)
                value = _mm256_add_ps(value, _mm256_loadu_ps(out));
            _mm256_storeu_ps(out, value);
        }
    }
}
static_assert(whisperActivationShift == 1 << 6, "the tile's shift is 6 bits");

// out[r, 0 … 8·P) = Σ_i x[r, i] · panel[i, 0 … 8) over the P panels, `panelFloats` apart, for r < R.
template <int R, int P>
__attribute__((target("avx2,fma"))) void whisperFloatTile(
    const float* x, int ldx, const float* w, std::size_t panelFloats, int k, float* out, int ldOut)
{
    __m256 acc[R][P];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 8
        for (int p = 0; p < P; ++p)
            acc[r][p] = _mm256_setzero_ps();
    for (int i = 0; i < k; ++i) {
        __m256 weights[P];
#pragma GCC unroll 8
        for (int p = 0; p < P; ++p)
            weights[p] = _mm256_loadu_ps(w + p * panelFloats + std::size_t(i) * whisperPanelRows);
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) {
            const __m256 value = _mm256_broadcast_ss(x + std::size_t(r) * ldx + i);
#pragma GCC unroll 8
            for (int p = 0; p < P; ++p)
                acc[r][p] = _mm256_fmadd_ps(value, weights[p], acc[r][p]);
        }
    }
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 8
        for (int p = 0; p < P; ++p)
            _mm256_storeu_ps(out + std::size_t(r) * ldOut + p * whisperPanelRows, acc[r][p]);
}

// The same tiles in plain code, for CPUs without AVX2: groups of 4 bytes, or of 2 levels of 16 bits;
// weightSums null when the activations are not shifted.
template <typename Activation, typename Weight>
void whisperIntegerTilePlain(int rows, int panels, const Activation* a, int lda, const Weight* w,
    std::size_t panelItems, int groups, const std::int32_t* weightSums, std::int32_t* sums, int ldSums)
{
    constexpr int group = 4 / int(sizeof(Activation));
    for (int r = 0; r < rows; ++r)
        for (int p = 0; p < panels; ++p)
            for (int o = 0; o < whisperPanelRows; ++o) {
                std::int32_t sum
                    = weightSums ? -std::int32_t(whisperActivationShift) * weightSums[p * whisperPanelRows + o] : 0;
                for (int g = 0; g < groups; ++g)
                    for (int j = 0; j < group; ++j)
                        sum += std::int32_t(a[std::size_t(r) * lda + g * group + j])
                            * w[p * panelItems + (std::size_t(g) * whisperPanelRows + o) * group + j];
                sums[std::size_t(r) * ldSums + p * whisperPanelRows + o] = sum;
            }
}

void whisperFloatTilePlain(int rows, int panels, const float* x, int ldx, const float* w, std::size_t panelFloats,
    int k, float* out, int ldOut)
{
    for (int r = 0; r < rows; ++r)
        for (int p = 0; p < panels; ++p)
            for (int o = 0; o < whisperPanelRows; ++o) {
                float sum = 0.0f;
                for (int i = 0; i < k; ++i)
                    sum += x[std::size_t(r) * ldx + i] * w[p * panelFloats + std::size_t(i) * whisperPanelRows + o];
                out[std::size_t(r) * ldOut + p * whisperPanelRows + o] = sum;
            }
}

using WhisperIntegerTile = void (*)(
    const std::uint8_t*, int, const std::int8_t*, std::size_t, int, const std::int32_t*, const WhisperInt8Epilogue&);
using WhisperFloatTile = void (*)(const float*, int, const float*, std::size_t, int, float*, int);

template <int R, bool wide> WhisperIntegerTile whisperIntegerTileOf(int panels)
{
    switch (panels) {
    case 1:
        return &whisperIntegerTile<R, 1, wide>;
    case 2:
        if constexpr (whisperTilePanels(R, !wide) >= 2)
            return &whisperIntegerTile<R, 2, wide>;
        break;
    case 3:
        if constexpr (whisperTilePanels(R, !wide) >= 3)
            return &whisperIntegerTile<R, 3, wide>;
        break;
    case 4:
        if constexpr (whisperTilePanels(R, !wide) >= 4)
            return &whisperIntegerTile<R, 4, wide>;
        break;
    }
    return nullptr;
}

template <int R> WhisperFloatTile whisperFloatTileOf(int panels)
{
    switch (panels) {
    case 1:
        return &whisperFloatTile<R, 1>;
    case 2:
        return &whisperFloatTile<R, 2>;
    case 3:
        if constexpr (whisperTilePanels(R, false) >= 3)
            return &whisperFloatTile<R, 3>;
        break;
    case 4:
        if constexpr (whisperTilePanels(R, false) >= 4)
            return &whisperFloatTile<R, 4>;
        break;
    }
    return nullptr;
}

template <bool wide> WhisperIntegerTile whisperIntegerTileFor(int rows, int panels)
{
    switch (rows) {
    case 1:
        return whisperIntegerTileOf<1, wide>(panels);
    case 2:
        return whisperIntegerTileOf<2, wide>(panels);
    case 3:
        return whisperIntegerTileOf<3, wide>(panels);
    case 4:
        return whisperIntegerTileOf<4, wide>(panels);
    default:
        return whisperIntegerTileOf<whisperTileRowsMost, wide>(panels);
    }
}

WhisperFloatTile whisperFloatTileFor(int rows, int panels)
{
    switch (rows) {
    case 1:
        return whisperFloatTileOf<1>(panels);
    case 2:
        return whisperFloatTileOf<2>(panels);
    case 3:
        return whisperFloatTileOf<3>(panels);
    case 4:
        return whisperFloatTileOf<4>(panels);
    default:
        return whisperFloatTileOf<whisperTileRowsMost>(panels);
    }
}

// Calls tile(firstRow, tileRows, firstPanel, tilePanels) over every tile of one share of outputs
// [first, last), rows of x outermost so that a tile's rows of x stay in L1 across the share's panels;
// `bytes` for the tiles of u8 · s8 products.
template <typename Tile> void whisperTiles(int rows, int first, int last, bool bytes, const Tile& tile)
{
    const int firstPanel = first / whisperPanelRows;
    const int lastPanel = (last + whisperPanelRows - 1) / whisperPanelRows;
    int tileRows = 0;
    for (int row = 0; row < rows; row += tileRows) {
        tileRows = rows - row == whisperTileRowsMost ? whisperTileRowsMost : std::min(whisperTileRows, rows - row);
        const int most = whisperTilePanels(tileRows, bytes);
        for (int panel = firstPanel; panel < lastPanel; panel += most)
            tile(row, tileRows, panel, std::min(most, lastPanel - panel));
    }
}

// Shares of whisperBlockColumns outputs over the pool, when the product is worth sharing.
void whisperByBlocks(int rows, int n, int k, const std::function<void(int first, int last)>& block)
{
    const std::int64_t blocks = (n + whisperBlockColumns - 1) / whisperBlockColumns;
    const std::int64_t grain = std::int64_t(rows) * n * k < whisperParallelProduct ? blocks : 1;
    WhisperComputePool::parallelFor(blocks, grain, [&](std::int64_t firstBlock, std::int64_t lastBlock, int) {
        for (std::int64_t b = firstBlock; b < lastBlock; ++b)
            block(int(b) * whisperBlockColumns, std::min<int>(n, int(b + 1) * whisperBlockColumns));
    });
}

// y[rows, n] = x[rows, k] · wᵀ with int8 panels: x is quantized per row, the int32 sums are scaled back.
void whisperLinearInt8(
    const float* x, int rows, const WhisperMatrix& w, float* y, WhisperGemmScratch& scratch, WhisperLinearOutput output)
{
    const int k = w.columns;
    const int n = w.rows;
    const int groups = w.groups();
    const int lda = groups * whisperGroup;
    scratch.reserve(std::int64_t(rows) * lda, rows);
    std::uint8_t* quantized = scratch.quantizedInput.data();
    WhisperComputePool::parallelFor(
        rows, std::max<std::int64_t>(1, whisperParallelItems / k), [&](std::int64_t first, std::int64_t last, int) {
            for (std::int64_t row = first; row < last; ++row) {
                scratch.inputInverses[row] = 1.0f
                    / whisperQuantizeRow(
                        x + row * k, k, whisperActivationLevels, whisperActivationShift, quantized + row * lda);
                // The panels hold zeros past the last column: any byte there adds nothing.
                std::fill(quantized + row * lda + k, quantized + (row + 1) * lda, std::uint8_t(0));
            }
        });
    const std::size_t panelBytes = std::size_t(groups) * whisperPanelRows * whisperGroup;
    const float* bias = w.bias.empty() ? nullptr : w.bias.data();
    const bool avx2 = whisperHasAvx2();
    const bool accumulate = output == WhisperLinearOutput::accumulate;
    whisperByBlocks(rows, n, k, [&](int first, int last) {
        whisperTiles(rows, first, last, true, [&](int row, int tileRows, int panel, int tilePanels) {
            const int column = panel * whisperPanelRows;
            const int columns = std::min(last, (panel + tilePanels) * whisperPanelRows) - column;
            // Whole tiles are scaled back in the kernel; the one past the last output from its sums.
            const bool whole = avx2 && columns == tilePanels * whisperPanelRows;
            std::int32_t sums[whisperTileRowsMost * whisperTileSumsColumns];
            const WhisperInt8Epilogue epilogue {scratch.inputInverses.data() + row, w.inverseScales.data() + column,
                bias ? bias + column : nullptr, accumulate, whole ? y + std::int64_t(row) * n + column : nullptr, n,
                sums};
            const std::uint8_t* a = quantized + std::size_t(row) * lda;
            const std::int8_t* weights = w.quantized.data() + panel * panelBytes;
            const std::int32_t* weightSums = w.quantizedSums.data() + column;
            if (avx2)
                whisperIntegerTileFor<false>(tileRows, tilePanels)(
                    a, lda, weights, panelBytes, groups, weightSums, epilogue);
            else
                whisperIntegerTilePlain(tileRows, tilePanels, a, lda, weights, panelBytes, groups, weightSums, sums,
                    whisperTileSumsColumns);
            if (!whole)
                for (int r = 0; r < tileRows; ++r)
                    whisperDequantizeRow(sums + r * whisperTileSumsColumns, columns, scratch.inputInverses[row + r],
                        w.inverseScales.data() + column, bias ? bias + column : nullptr, accumulate,
                        y + std::int64_t(row + r) * n + column);
            if (output == WhisperLinearOutput::gelu && column + columns == last)
                for (int r = row; r < row + tileRows; ++r)
                    whisperGeluRow(y + std::int64_t(r) * n + first, nullptr, last - first);
        });
    });
}

// y[rows, n] = x[rows, k] · wᵀ with float32 panels.
void whisperLinearPanels(const float* x, int rows, const WhisperMatrix& w, float* y, WhisperLinearOutput output)
{
    const int k = w.columns;
    const int n = w.rows;
    const std::size_t panelFloats = std::size_t(k) * whisperPanelRows;
    const float* bias = w.bias.empty() ? nullptr : w.bias.data();
    const bool avx2 = whisperHasAvx2();
    whisperByBlocks(rows, n, k, [&](int first, int last) {
        float sums[whisperTileRowsMost * whisperBlockColumns];
        whisperTiles(rows, first, last, false, [&](int row, int tileRows, int panel, int tilePanels) {
            const float* in = x + std::size_t(row) * k;
            const float* weights = w.values.data() + panel * panelFloats;
            float* out = sums + (panel * whisperPanelRows - first);
            if (avx2)
                whisperFloatTileFor(tileRows, tilePanels)(in, k, weights, panelFloats, k, out, whisperBlockColumns);
            else
                whisperFloatTilePlain(tileRows, tilePanels, in, k, weights, panelFloats, k, out, whisperBlockColumns);
            if (panel + tilePanels < (last + whisperPanelRows - 1) / whisperPanelRows)
                return;
            for (int r = row; r < row + tileRows; ++r) {
                float* sum = sums + (r - row) * whisperBlockColumns;
                float* result = y + std::int64_t(r) * n + first;
                if (bias)
                    whisperAddRow(sum, bias + first, last - first);
                if (output == WhisperLinearOutput::accumulate)
                    whisperAddRow(result, sum, last - first);
                else
                    std::copy_n(sum, last - first, result);
                if (output == WhisperLinearOutput::gelu)
                    whisperGeluRow(result, nullptr, last - first);
            }
        });
    });
}

// The wide panels' tiles: up to this many rows of x by a panel's 64 outputs in vectors of 16, 24 sums
// in zmm registers beside the four weights' loads, which read one stream of whole lines; x is packed
// in tiles of rows, [depth, rows], so that a tile's broadcasts read one line and rows a power of two
// apart do not share a cache set.
constexpr int whisperWideTileRows = 6;
constexpr int whisperWideVector = 16;
constexpr int whisperWideTileVectors = WhisperMatrix::widePanelRows / whisperWideVector;
// Depth per pass: a panel's weights for one pass (128 KB) stay in L2 while every tile of rows reads them,
// and each tile's sums are loaded and stored once per 512 steps.
constexpr int whisperWideDepthBlock = 512;
// Tiles of rows per pass over a share's weights: their packed rows (768 KB) stay in L2 beside them.
constexpr int whisperWideRowBlock = 64;

// out[r, 0 … 16·P) = (add ? out : 0) + Σ_i x[i, r] · panel [i, 0 … 16·P) (+ bias, null or from the
// panel's first output), for r < R; the last vector's outputs outside `lastMask` are left alone. The
// pass's sum starts from zero and is added to `out` at the end: sums of one pass's length, then of
// the passes, keep the rounding of a deep product near that of the matrix library's. The first
// `prefetchLines` steps each ask for one line from `prefetch` on into L2.
template <int R, int P>
__attribute__((target("avx512f"))) void whisperWideTile(const float* x, const float* w, int k, float* out, int ldOut,
    bool add, const float* bias, std::uint16_t lastMask, const float* prefetch, int prefetchLines)
{
    constexpr int wide = whisperWideVector;
    __m512 acc[R][P];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 8
        for (int p = 0; p < P; ++p)
            acc[r][p] = _mm512_setzero_ps();
    for (int i = 0; i < k; ++i) {
        if (i < prefetchLines)
            _mm_prefetch(reinterpret_cast<const char*>(prefetch + std::size_t(i) * wide), _MM_HINT_T1);
        __m512 weights[P];
#pragma GCC unroll 8
        for (int p = 0; p < P; ++p)
            weights[p] = _mm512_loadu_ps(w + p * wide + std::size_t(i) * WhisperMatrix::widePanelRows);
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) {
            const __m512 value = _mm512_set1_ps(x[std::size_t(i) * whisperWideTileRows + r]);
#pragma GCC unroll 8
            for (int p = 0; p < P; ++p)
                acc[r][p] = _mm512_fmadd_ps(value, weights[p], acc[r][p]);
        }
    }
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) {
        const std::uint16_t mask = p == P - 1 ? lastMask : 0xffff;
        const __m512 b = bias ? _mm512_maskz_loadu_ps(mask, bias + p * wide) : _mm512_setzero_ps();
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) {
            float* to = out + std::size_t(r) * ldOut + p * wide;
            const __m512 sum = add ? _mm512_add_ps(_mm512_maskz_loadu_ps(mask, to), acc[r][p]) : acc[r][p];
            _mm512_mask_storeu_ps(to, mask, _mm512_add_ps(sum, b));
        }
    }
}

void whisperWideTilePlain(
    int rows, int columns, const float* x, const float* w, int k, float* out, int ldOut, bool add, const float* bias)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            float sum = 0.0f;
            for (int i = 0; i < k; ++i)
                sum = std::fma(x[std::size_t(i) * whisperWideTileRows + r],
                    w[std::size_t(i) * WhisperMatrix::widePanelRows + c], sum);
            float& to = out[std::size_t(r) * ldOut + c];
            to = (add ? to + sum : sum) + (bias ? bias[c] : 0.0f);
        }
}

using WhisperWideTile
    = void (*)(const float*, const float*, int, float*, int, bool, const float*, std::uint16_t, const float*, int);

template <int R> constexpr std::array<WhisperWideTile, whisperWideTileVectors> whisperWideTilesOf()
{
    return {&whisperWideTile<R, 1>, &whisperWideTile<R, 2>, &whisperWideTile<R, 3>, &whisperWideTile<R, 4>};
}

WhisperWideTile whisperWideTileFor(int rows, int vectors)
{
    static constexpr std::array<std::array<WhisperWideTile, whisperWideTileVectors>, whisperWideTileRows> tiles {
        whisperWideTilesOf<1>(), whisperWideTilesOf<2>(), whisperWideTilesOf<3>(), whisperWideTilesOf<4>(),
        whisperWideTilesOf<5>(), whisperWideTilesOf<6>()};
    return tiles[std::size_t(rows - 1)][std::size_t(vectors - 1)];
}

// y[rows, n] = x[rows, k] · wᵀ with float32 wide panels: shares of whole panels over the pool, each summed over the
// depth in passes; the sums of one output run in one order whatever the share.
void whisperLinearWide(
    const float* x, int rows, const WhisperMatrix& w, float* y, WhisperGemmScratch& scratch, WhisperLinearOutput output)
{
    constexpr int wide = WhisperMatrix::widePanelRows;
    constexpr int tileRows = whisperWideTileRows;
    const int k = w.columns;
    const int n = w.rows;
    const int tiles = (rows + tileRows - 1) / tileRows;
    const std::size_t packedItems = std::size_t(tiles) * tileRows * k;
    if (scratch.packedInput.size() < packedItems)
        scratch.packedInput.resize(packedItems);
    float* packed = scratch.packedInput.data();
    WhisperComputePool::parallelFor(tiles,
        std::max<std::int64_t>(1, whisperParallelItems / (std::int64_t(tileRows) * k)),
        [&](std::int64_t first, std::int64_t last, int) {
            for (std::int64_t tile = first; tile < last; ++tile)
                for (int r = 0; r < tileRows; ++r) {
                    const std::int64_t row = tile * tileRows + r;
                    float* to = packed + std::size_t(tile) * tileRows * k + r;
                    for (int i = 0; i < k; ++i)
                        to[std::size_t(i) * tileRows] = row < rows ? x[row * k + i] : 0.0f;
                }
        });

    const float* bias = w.bias.empty() ? nullptr : w.bias.data();
    const bool avx512 = whisperHasAvx512();
    const bool accumulate = output == WhisperLinearOutput::accumulate;
    const std::int64_t panels = w.widePanels();
    const std::int64_t grain = std::int64_t(rows) * n * k < whisperParallelProduct ? panels : 1;
    WhisperComputePool::parallelFor(panels, grain, [&](std::int64_t firstPanel, std::int64_t lastPanel, int) {
        for (int depth = 0; depth < k; depth += whisperWideDepthBlock) {
            const int span = std::min(whisperWideDepthBlock, k - depth);
            const bool add = accumulate || depth > 0;
            const float* passBias = depth + span == k ? bias : nullptr;
            for (int firstTile = 0; firstTile < tiles; firstTile += whisperWideRowBlock)
                for (std::int64_t panel = firstPanel; panel < lastPanel; ++panel) {
                    const int column = int(panel) * wide;
                    const int columns = std::min(n, column + wide) - column;
                    const int vectors = (columns + whisperWideVector - 1) / whisperWideVector;
                    const int lastColumns = columns - (vectors - 1) * whisperWideVector;
                    const auto lastMask = std::uint16_t((1u << lastColumns) - 1u);
                    const float* weights = w.values.data() + (std::size_t(panel) * k + depth) * wide;
                    // The next panel's weights come from memory while this one's tiles run, a share of
                    // their lines to each tile but the last, so that no tile waits for them all.
                    const std::int64_t nextPanel = panel + 1 < lastPanel ? panel + 1 : firstPanel;
                    const int nextDepth = panel + 1 < lastPanel ? depth : depth + span;
                    const int nextLines
                        = nextDepth < k ? std::min(whisperWideDepthBlock, k - nextDepth) * wide / 16 : 0;
                    const float* next
                        = w.values.data() + (std::size_t(nextPanel) * k + std::min(nextDepth, k - 1)) * wide;
                    const int lastTile = std::min(tiles, firstTile + whisperWideRowBlock);
                    const int fetchers = std::max(1, lastTile - firstTile - 1);
                    const int linesEach = (nextLines + fetchers - 1) / fetchers;
                    for (int tile = firstTile; tile < lastTile; ++tile) {
                        const int fetched = std::min(nextLines, (tile - firstTile) * linesEach);
                        const int fetchLines = std::min({linesEach, nextLines - fetched, span});
                        const int tileRowCount = std::min(tileRows, rows - tile * tileRows);
                        const float* in = packed + (std::size_t(tile) * k + depth) * tileRows;
                        float* out = y + std::size_t(tile) * tileRows * n + column;
                        const float* tileBias = passBias ? passBias + column : nullptr;
                        if (avx512)
                            whisperWideTileFor(tileRowCount, vectors)(in, weights, span, out, n, add, tileBias,
                                lastMask, next + std::size_t(fetched) * 16, fetchLines);
                        else
                            whisperWideTilePlain(tileRowCount, columns, in, weights, span, out, n, add, tileBias);
                    }
                }
        }
        if (output == WhisperLinearOutput::gelu) {
            const int first = int(firstPanel) * wide;
            const int last = std::min<int>(n, int(lastPanel) * wide);
            for (int r = 0; r < rows; ++r)
                whisperGeluRow(y + std::size_t(r) * n + first, nullptr, last - first);
        }
    });
}

} // namespace

void whisperLinear(
    const float* x, int rows, const WhisperMatrix& w, float* y, WhisperGemmScratch& scratch, WhisperLinearOutput output)
{
    if (rows <= 0)
        return;
    switch (w.layout) {
    case WhisperMatrix::Layout::quantizedPanels:
        whisperLinearInt8(x, rows, w, y, scratch, output);
        return;
    case WhisperMatrix::Layout::panels:
        whisperLinearPanels(x, rows, w, y, output);
        return;
    case WhisperMatrix::Layout::widePanels:
        whisperLinearWide(x, rows, w, y, scratch, output);
        return;
    case WhisperMatrix::Layout::rows:
        break;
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

std::size_t WhisperInt16Panels::items(int rows, int columns)
{
    return std::size_t((rows + whisperPanelRows - 1) / whisperPanelRows) * whisperPanelRows
        * ((columns + group - 1) / group) * group;
}

void whisperPackInt16Rows(const float* in, int ld, float levels, std::int16_t* row, WhisperInt16Panels& panels)
{
    const int groups = panels.groups();
    const int paddedRows = (panels.rows + whisperPanelRows - 1) / whisperPanelRows * whisperPanelRows;
    for (int r = 0; r < paddedRows; ++r) {
        std::int16_t* panel = panels.levels + std::size_t(r / whisperPanelRows) * groups * whisperPanelRows * 2;
        if (r < panels.rows) {
            panels.inverseScales[r]
                = 1.0f / whisperQuantizeRow16(in + std::size_t(r) * ld, panels.columns, levels, row);
            if (panels.columns % 2)
                row[panels.columns] = 0;
        } else {
            std::fill_n(row, groups * 2, std::int16_t(0));
        }
        for (int g = 0; g < groups; ++g) {
            std::int16_t* pair = panel + (std::size_t(g) * whisperPanelRows + r % whisperPanelRows) * 2;
            pair[0] = row[2 * g];
            pair[1] = row[2 * g + 1];
        }
    }
}

void whisperPackInt16Columns(const float* in, int ld, float levels, float* largest, WhisperInt16Panels& panels)
{
    // Rows of the panels are columns of `in`, and the other way round.
    const int rows = panels.rows;
    const int columns = panels.columns;
    std::fill_n(largest, rows, 0.0f);
    for (int c = 0; c < columns; ++c) {
        const float* source = in + std::size_t(c) * ld;
#pragma omp simd
        for (int r = 0; r < rows; ++r)
            largest[r] = std::max(largest[r], std::abs(source[r]));
    }
    for (int r = 0; r < rows; ++r) {
        // The scale itself goes to `largest`: the quantization below multiplies by it.
        const float scale = largest[r] > 0.0f ? levels / largest[r] : 1.0f;
        panels.inverseScales[r] = 1.0f / scale;
        largest[r] = scale;
    }
    const int groups = panels.groups();
    const int panelCount = (rows + whisperPanelRows - 1) / whisperPanelRows;
    const std::size_t panelItems = std::size_t(groups) * whisperPanelRows * 2;
    constexpr float roundingShift = 12582912.0f; // 1.5 · 2^23: adding it rounds to an integer
    for (int c = 0; c < groups * 2; ++c) {
        const float* source = c < columns ? in + std::size_t(c) * ld : nullptr;
        std::int16_t* pairs = panels.levels + std::size_t(c / 2) * whisperPanelRows * 2 + c % 2;
        for (int r = 0; r < panelCount * whisperPanelRows; ++r) {
            float level = 0.0f;
            if (source && r < rows) {
                const float rounded = (source[r] * largest[r] + roundingShift) - roundingShift;
                // A NaN fails both comparisons and would reach the conversion: it becomes 0.
                const float held = rounded >= -levels ? (rounded <= levels ? rounded : levels) : -levels;
                level = rounded == rounded ? held : 0.0f;
            }
            pairs[std::size_t(r / whisperPanelRows) * panelItems + (r % whisperPanelRows) * 2]
                = static_cast<std::int16_t>(level);
        }
    }
}

void whisperInt16Product(const std::int16_t* a, int lda, int rows, const WhisperInt16Panels& w,
    const float* inputInverses, float* out, int ldOut)
{
    const int groups = w.groups();
    const std::size_t panelItems = std::size_t(groups) * whisperPanelRows * WhisperInt16Panels::group;
    const bool avx2 = whisperHasAvx2();
    // Blocks of outputs: a block's panels stay in L1 while every tile of rows passes over them.
    for (int first = 0; first < w.rows; first += whisperBlockColumns) {
        const int last = std::min(w.rows, first + whisperBlockColumns);
        whisperTiles(rows, first, last, false, [&](int row, int tileRows, int panel, int tilePanels) {
            const int column = panel * whisperPanelRows;
            const int columns = std::min(last, (panel + tilePanels) * whisperPanelRows) - column;
            const bool whole = avx2 && columns == tilePanels * whisperPanelRows;
            std::int32_t sums[whisperTileRowsMost * whisperTileSumsColumns];
            const WhisperInt8Epilogue epilogue {inputInverses + row, w.inverseScales + column, nullptr, false,
                whole ? out + std::size_t(row) * ldOut + column : nullptr, ldOut, sums};
            const std::int16_t* rowLevels = a + std::size_t(row) * lda;
            const std::int16_t* panels = w.levels + panel * panelItems;
            if (avx2)
                whisperIntegerTileFor<true>(tileRows, tilePanels)(reinterpret_cast<const std::uint8_t*>(rowLevels),
                    lda * int(sizeof(std::int16_t)), reinterpret_cast<const std::int8_t*>(panels),
                    panelItems * sizeof(std::int16_t), groups, nullptr, epilogue);
            else
                whisperIntegerTilePlain(tileRows, tilePanels, rowLevels, lda, panels, panelItems, groups, nullptr, sums,
                    whisperTileSumsColumns);
            if (!whole)
                for (int r = 0; r < tileRows; ++r)
                    whisperDequantizeRow(sums + r * whisperTileSumsColumns, columns, inputInverses[row + r],
                        w.inverseScales + column, nullptr, false, out + std::size_t(row + r) * ldOut + column);
        });
    }
}
