#pragma once

#include "Platform/Speech/Whisper/WhisperMatrix.h"

#include <cstdint>
#include <vector>

// Room for the int8 path's quantized activations, sized once by the session.
struct WhisperGemmScratch
{
    std::vector<std::uint8_t> quantizedInput; // [rows, columns rounded up to 4], shifted to unsigned
    std::vector<float> inputInverses; // [rows]: 1 / each row's scale
    std::vector<float> packedInput; // the wide panels' x in tiles of rows, [⌈rows/6⌉, columns, 6]

    void reserve(std::int64_t inputItems, int rows);
};

// Makes `matrix` an int8 matrix in panels: per row, scale = 127 / max|row| (127 for a zero row),
// q = rint(w · scale).
void whisperQuantizeRows(WhisperMatrix& matrix);

// Lays a float32 matrix out in panels, for products of few rows.
void whisperPackPanels(WhisperMatrix& matrix);

// Lays a float32 matrix out in wide panels, for products of many rows.
void whisperPackWidePanels(WhisperMatrix& matrix);

// Whether this CPU runs the wide panels' kernel (AVX-512F); elsewhere they run in plain code.
bool whisperHasAvx512();

// out[columns] = the matrix's row `row` in float32 (q / scale for int8), whatever its layout.
void whisperMatrixRow(const WhisperMatrix& matrix, int row, float* out);

// What a product does with its result r = x · wᵀ + w.bias: stores it, stores GELU(r), or adds it to y.
enum class WhisperLinearOutput { store, gelu, accumulate };

// y[rows, w.rows] = x[rows, w.columns] · wᵀ (+ w.bias), as `output` says, in w's layout: the matrix
// library for float32 rows, our own kernels for panels (float32, or int8 with each row of x quantized
// dynamically). Shared out over the compute pool when called from one of its jobs.
void whisperLinear(const float* x, int rows, const WhisperMatrix& w, float* y, WhisperGemmScratch& scratch,
    WhisperLinearOutput output = WhisperLinearOutput::store);

// A matrix [rows, columns] of 16-bit levels computed at run time (attention's), with one inverse
// scale per row (value ≈ level · inverseScale): panels of 8 rows by pairs of columns, each pair
// [8 rows, 2 columns] in 32 bytes, zero past the edges. The memory is the caller's.
struct WhisperInt16Panels
{
    static constexpr int group = 2;

    std::int16_t* levels = nullptr; // [⌈rows/8⌉, ⌈columns/2⌉, 8, 2]
    float* inverseScales = nullptr; // [rows]
    int rows = 0;
    int columns = 0;

    int groups() const { return (columns + group - 1) / group; }
    static std::size_t items(int rows, int columns);
};

// panels row r = in[r · ld + 0 … columns), quantized per row to ±levels; `row` holds the
// levels of one row, columns rounded up to even, while it works.
void whisperPackInt16Rows(const float* in, int ld, float levels, std::int16_t* row, WhisperInt16Panels& panels);

// panels row c = in[0 … columns) · ld + c], the transpose, quantized per row of the panels (per column of
// `in`) to ±levels; `largest` holds `rows` floats while it works.
void whisperPackInt16Columns(const float* in, int ld, float levels, float* largest, WhisperInt16Panels& panels);

// out[r, c] = (Σ_i a[r, i] · w[c, i]) · (inputInverses[r] · w.inverseScales[c]), for r < rows and c < w.rows,
// on the calling thread. Each row of `a` holds w.columns levels, zero up to the next even column.
void whisperInt16Product(const std::int16_t* a, int lda, int rows, const WhisperInt16Panels& w,
    const float* inputInverses, float* out, int ldOut);

// Plain float32 C[m, n] = alpha · A[m, k] · B (B is [k, n], or [n, k] when `transposeB`) + beta · C,
// with leading dimensions, row-major.
void whisperSgemm(bool transposeB, int m, int n, int k, float alpha, const float* a, int lda, const float* b, int ldb,
    float beta, float* c, int ldc);
