#pragma once

#include "Platform/Speech/Parakeet/ParakeetConfig.h"
#include "Platform/Speech/Whisper/WhisperMatrix.h"
#include "Platform/Speech/Whisper/WhisperModel.h"

#include <QString>

#include <memory>
#include <vector>

// The weights of one FastConformer TDT model, laid out once at load for the products they take part in.
// Matrices are [out, in] as PyTorch stores them.

struct ParakeetSubsamplingStage
{
    std::vector<float> depthwise; // [channels, 3·3]
    std::vector<float> depthwiseBias; // [channels]
    WhisperMatrix pointwise; // [channels, channels]
};

struct ParakeetSubsampling
{
    std::vector<float> first; // [channels, 3·3]: one input channel
    std::vector<float> firstBias; // [channels]
    std::vector<ParakeetSubsamplingStage> stages; // subsamplingLayers − 1
    WhisperMatrix out; // [width, channels · subsampled mel bins]
};

struct ParakeetEncoderLayer
{
    WhisperLayerNorm feedForward1Norm;
    WhisperMatrix feedForward1In; // [feedForwardWidth, width]
    WhisperMatrix feedForward1Out; // [width, feedForwardWidth]
    WhisperLayerNorm attentionNorm;
    WhisperMatrix queryKeyValue; // [3·width, width], Q, K, V stacked
    WhisperMatrix position; // [width, width], no bias
    std::vector<float> positionBiasU, positionBiasV; // [heads · dHead]
    WhisperMatrix attentionOut; // [width, width]
    WhisperLayerNorm convolutionNorm;
    WhisperMatrix pointwiseIn; // [2·width, width], then GLU
    std::vector<float> depthwise; // [kernel, width], the batch norm folded in
    std::vector<float> depthwiseBias; // [width]
    WhisperMatrix pointwiseOut; // [width, width]
    WhisperLayerNorm feedForward2Norm;
    WhisperMatrix feedForward2In;
    WhisperMatrix feedForward2Out;
    WhisperLayerNorm outNorm;
};

struct ParakeetLstmLayer
{
    WhisperMatrix input; // [4·hidden, hidden], gates i, f, g, o; bias = bias_ih + bias_hh
    WhisperMatrix recurrent; // [4·hidden, hidden], no bias
};

// A .nemo model loaded into compute-ready buffers. Immutable after load; shared by every decode.
class ParakeetModel
{
public:
    // `path` is a .nemo file. Throws SpeechEngineError with a readable description for a missing,
    // truncated, foreign or mis-shaped file: every tensor the configuration implies is checked for
    // its name and shape, and every value for being finite.
    static std::shared_ptr<const ParakeetModel> load(const QString& path, WhisperPrecision precision);

    const QString& path() const { return m_path; }
    const ParakeetConfig& config() const { return m_config; }
    WhisperPrecision precision() const { return m_precision; }
    // The tokenizer's pieces, index = token id.
    const std::vector<QString>& pieces() const { return m_pieces; }

    // The front end's, as the model stores them: [windowLength] and [melBins, fftSize/2 + 1].
    const std::vector<float>& window() const { return m_window; }
    const std::vector<float>& melFilters() const { return m_melFilters; }
    const ParakeetSubsampling& subsampling() const { return m_subsampling; }
    const std::vector<ParakeetEncoderLayer>& encoderLayers() const { return m_encoderLayers; }

    // [vocabularySize + 1, predictionWidth]; the blank's row is unused (a zero input).
    const std::vector<float>& embedding() const { return m_embedding; }
    const std::vector<ParakeetLstmLayer>& lstmLayers() const { return m_lstmLayers; }
    const WhisperMatrix& jointEncoder() const { return m_jointEncoder; } // [jointWidth, width]
    const WhisperMatrix& jointPrediction() const { return m_jointPrediction; } // [jointWidth, predictionWidth]
    // [vocabularySize + 1 + durations, jointWidth]: the tokens, the blank, then the durations.
    const WhisperMatrix& jointOut() const { return m_jointOut; }
    // A hybrid model's CTC head, [ctcClasses, width] (empty otherwise).
    const WhisperMatrix& ctcHead() const { return m_ctcHead; }

private:
    friend class ParakeetModelLoader;

    ParakeetModel() = default;

    QString m_path;
    ParakeetConfig m_config;
    WhisperPrecision m_precision = WhisperPrecision::float32;
    std::vector<QString> m_pieces;
    std::vector<float> m_window, m_melFilters;
    ParakeetSubsampling m_subsampling;
    std::vector<ParakeetEncoderLayer> m_encoderLayers;
    std::vector<float> m_embedding;
    std::vector<ParakeetLstmLayer> m_lstmLayers;
    WhisperMatrix m_jointEncoder, m_jointPrediction, m_jointOut, m_ctcHead;
};
