#pragma once

#include <cstdint>
#include <vector>

// A weight matrix [rows, columns] (rows = output features), ready for the matrix products:
// float32 rows, or int8 rows with one scale per row (w ≈ q / scale), plus an optional bias [rows].
struct WhisperMatrix
{
    int rows = 0;
    int columns = 0;
    std::vector<float> values;
    std::vector<std::int8_t> quantized;
    std::vector<float> scales;
    std::vector<float> inverseScales; // 1 / scales, for the products' epilogues
    std::vector<float> bias;

    bool isQuantized() const { return !quantized.empty(); }
};
