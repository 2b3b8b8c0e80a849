#pragma once

#include "Platform/Speech/Ctc/CtcAcousticModel.h"
#include "Platform/Speech/Ctc/CtcKeywordSpotter.h"
#include "Platform/Speech/Ctc/SentencePieceTokenizer.h"
#include "Platform/Speech/Whisper/WhisperModel.h"

#include <memory>
#include <mutex>

class ParakeetModel;
struct ParakeetEncoding;

// A hybrid Parakeet model's CTC head (NeMo's ConvASRDecoder: a 1×1 convolution, that is one linear
// layer, then log-softmax) over its FastConformer encoder, on the network's compute pool.
class ParakeetCtcNetwork final : public CtcAcousticModel
{
public:
    // The booster's model: NVIDIA's 110M hybrid TDT-CTC, in the folder of this name.
    static constexpr const char* modelName = "parakeet-tdt_ctc-110m";

    // The network, its spotter and the tokenizer of one .nemo archive.
    struct Loaded
    {
        std::shared_ptr<ParakeetCtcNetwork> network;
        std::shared_ptr<const SentencePieceTokenizer> tokenizer;
        std::shared_ptr<CtcKeywordSpotter> spotter;
    };

    // Throws SpeechEngineError naming the archive and what is wrong with it, also when its model
    // has no CTC head or its tokenizer does not have the head's pieces.
    static Loaded load(const QString& archive, WhisperPrecision precision);

    explicit ParakeetCtcNetwork(std::shared_ptr<const ParakeetModel> model);

    const ParakeetModel& model() const { return *m_model; }
    int tokenCount() const override;
    CtcLogProbs logProbs(std::span<const float> samples) override;

private:
    std::shared_ptr<const ParakeetModel> m_model;
    std::mutex m_mutex;
};

// The head over an encoding [frames, width] → [frames, classes], each row a log-softmax.
CtcLogProbs parakeetCtcLogProbs(const ParakeetModel& model, const ParakeetEncoding& encoding);
