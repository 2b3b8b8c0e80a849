#pragma once

#include "Platform/Speech/Whisper/WhisperMatrix.h"

#include <cstdint>
#include <vector>

// Room for the int8 path's quantized activations, sized once by the session.
struct WhisperGemmScratch
{
    std::vector<std::uint8_t> quantizedInput; // [rows, columns rounded up to 4], shifted to unsigned
    std::vector<float> inputScales; // [rows]

    void reserve(std::int64_t inputItems, int rows);
};

// Makes `matrix` an int8 matrix in panels: per row, scale = 127 / max|row| (127 for a zero row),
// q = rint(w · scale).
void whisperQuantizeRows(WhisperMatrix& matrix);

// Lays a float32 matrix out in panels, for products of few rows.
void whisperPackPanels(WhisperMatrix& matrix);

// out[columns] = the matrix's row `row` in float32 (q / scale for int8), whatever its layout.
void whisperMatrixRow(const WhisperMatrix& matrix, int row, float* out);

// What a product does with its result r = x · wᵀ + w.bias: stores it, stores GELU(r), or adds it to y.
enum class WhisperLinearOutput { store, gelu, accumulate };

// y[rows, w.rows] = x[rows, w.columns] · wᵀ (+ w.bias), as `output` says, in w's layout: the matrix
// library for float32 rows, our own kernels for panels (float32, or int8 with each row of x quantized
// dynamically). Shared out over the compute pool when called from one of its jobs.
void whisperLinear(const float* x, int rows, const WhisperMatrix& w, float* y, WhisperGemmScratch& scratch,
    WhisperLinearOutput output = WhisperLinearOutput::store);

// Plain float32 C[m, n] = alpha · A[m, k] · B (B is [k, n], or [n, k] when `transposeB`) + beta · C,
// with leading dimensions, row-major.
void whisperSgemm(bool transposeB, int m, int n, int k, float alpha, const float* a, int lda, const float* b, int ldb,
    float beta, float* c, int ldc);
