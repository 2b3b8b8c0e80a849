#pragma once

#include <cstdint>
#include <vector>

// A weight matrix [rows, columns] (rows = output features) plus an optional bias [rows], laid out
// once at load for the products it takes part in:
// - `rows`: float32 rows as stored, for the matrix library's products of many rows (the encoder's);
// - `panels`: float32 in panels of 8 rows, each [columns, 8], for our own kernel, which reads each
//   weight once per product however few rows it has (the decoder's);
// - `widePanels`: float32 in panels of 64 rows, each [columns, 64], for our own AVX-512 kernel of many
//   rows, which reads each weight from memory once per product (the matrix library packs it again);
// - `quantizedPanels`: int8 with one scale per row (w ≈ q / scale), in panels of 8 rows by groups of
//   4 columns, each group [8 rows, 4 columns] in 32 bytes: one 256-bit load feeds 8 outputs.
struct WhisperMatrix
{
    enum class Layout { rows, panels, widePanels, quantizedPanels };

    // Rows per panel, and columns per group of the int8 panels.
    static constexpr int panelRows = 8;
    static constexpr int widePanelRows = 64;
    static constexpr int quantizedGroup = 4;

    int rows = 0;
    int columns = 0;
    Layout layout = Layout::rows;
    // `rows`: [rows, columns]; `panels`: [⌈rows/8⌉, columns, 8]; `widePanels`: [⌈rows/64⌉, columns, 64]
    std::vector<float> values;
    std::vector<std::int8_t> quantized; // [⌈rows/8⌉, ⌈columns/4⌉, 8, 4], zero past the edges
    std::vector<std::int32_t> quantizedSums; // [rows]: Σ q over the row, for the activations' shift
    std::vector<float> scales;
    std::vector<float> inverseScales; // 1 / scales, for the products' epilogues
    std::vector<float> bias;

    bool isQuantized() const { return layout == Layout::quantizedPanels; }
    int panels() const { return (rows + panelRows - 1) / panelRows; }
    int widePanels() const { return (rows + widePanelRows - 1) / widePanelRows; }
    int groups() const { return (columns + quantizedGroup - 1) / quantizedGroup; }
};
