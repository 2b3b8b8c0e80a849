#pragma once

#include "Platform/Speech/Whisper/WhisperMatrix.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

// How the matrix products run; float16 files are widened to float32 at load, or quantized per row
// for int8.
enum class WhisperPrecision { float32, int8 };

struct WhisperDimensions
{
    int melBins = 80; // from conv1's input channels
    int audioPositions = 1500; // rows of the encoder position table
    int width = 512; // d_model
    int audioHeads = 8, audioLayers = 6;
    int textPositions = 448, textHeads = 8, textLayers = 6;
    int vocabularySize = 51865;
};

struct WhisperLayerNorm
{
    std::vector<float> gamma, beta; // [width]
};

struct WhisperEncoderLayer
{
    WhisperLayerNorm attentionNorm;
    WhisperMatrix queryKeyValue; // [3·width, width], Q, K, V stacked
    WhisperMatrix attentionOut; // [width, width]
    WhisperLayerNorm feedForwardNorm;
    WhisperMatrix feedForwardIn; // [4·width, width]
    WhisperMatrix feedForwardOut; // [width, 4·width]
};

struct WhisperDecoderLayer
{
    WhisperLayerNorm selfAttentionNorm;
    WhisperMatrix selfQueryKeyValue; // [3·width, width]
    WhisperMatrix selfAttentionOut; // [width, width]
    WhisperLayerNorm crossAttentionNorm;
    WhisperMatrix crossQuery; // [width, width]
    WhisperMatrix crossKeyValue; // [2·width, width], runs on the encoder output
    WhisperMatrix crossAttentionOut; // [width, width]
    WhisperLayerNorm feedForwardNorm;
    WhisperMatrix feedForwardIn;
    WhisperMatrix feedForwardOut;
};

// One converted model folder (model.bin + config.json), loaded into compute-ready buffers. Immutable after
// load; shared by every session, on any thread.
class WhisperModel
{
public:
    // Throws SpeechEngineError with a readable description for a missing, truncated, foreign or
    // mismatched file (never crashes, never reserves memory a corrupt count announces).
    static std::shared_ptr<const WhisperModel> load(const QString& folder, WhisperPrecision precision);

    const WhisperDimensions& dimensions() const { return m_dimensions; }
    WhisperPrecision precision() const { return m_precision; }
    // From config.json (empty when absent).
    const std::vector<std::pair<int, int>>& alignmentHeads() const { return m_alignmentHeads; }
    const std::vector<int>& suppressIds() const { return m_suppressIds; }
    const std::vector<int>& suppressIdsBegin() const { return m_suppressIdsBegin; }
    const std::vector<int>& languageIds() const { return m_languageIds; }
    const QString& folder() const { return m_folder; }

    // The weights, for the session's computations.
    // [width, melBins·3], as stored: column = bin · 3 + tap.
    const WhisperMatrix& conv1() const { return m_conv1; }
    // [width, 3·width], taps before channels: column = tap · width + channel.
    const WhisperMatrix& conv2() const { return m_conv2; }
    const std::vector<float>& audioPositionTable() const { return m_audioPositionTable; } // [1500, width]
    const std::vector<WhisperEncoderLayer>& encoderLayers() const { return m_encoderLayers; }
    const WhisperLayerNorm& encoderNorm() const { return m_encoderNorm; }
    // The token embedding, also the logits projection (tied): [vocabularySize, width].
    const WhisperMatrix& tokenEmbedding() const { return m_tokenEmbedding; }
    const std::vector<float>& textPositionTable() const { return m_textPositionTable; } // [448, width]
    const std::vector<WhisperDecoderLayer>& decoderLayers() const { return m_decoderLayers; }
    const WhisperLayerNorm& decoderNorm() const { return m_decoderNorm; }

private:
    friend class WhisperModelLoader;

    WhisperModel() = default;

    QString m_folder;
    WhisperPrecision m_precision = WhisperPrecision::float32;
    WhisperDimensions m_dimensions;
    std::vector<std::pair<int, int>> m_alignmentHeads;
    std::vector<int> m_suppressIds, m_suppressIdsBegin, m_languageIds;

    WhisperMatrix m_conv1, m_conv2;
    std::vector<float> m_audioPositionTable;
    std::vector<WhisperEncoderLayer> m_encoderLayers;
    WhisperLayerNorm m_encoderNorm;
    WhisperMatrix m_tokenEmbedding;
    std::vector<float> m_textPositionTable;
    std::vector<WhisperDecoderLayer> m_decoderLayers;
    WhisperLayerNorm m_decoderNorm;
};
