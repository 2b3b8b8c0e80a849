/*
 * Turns audio samples into per-frame log-probabilities over the classes of a CTC head, and loads
 * from one archive what is needed to use them. Loading reads the model first, then the tokenizer,
 * and hands out the network, tokenizer and spotter only once the piece count and the head's token
 * count agree. A request for probabilities passes through the front end, the encoder and the head
 * within one compute pool job, one caller at a time.
 */
#include "Platform/Speech/Parakeet/ParakeetCtcNetwork.h"

#include "Platform/Speech/Parakeet/ParakeetArchive.h"
#include "Platform/Speech/Parakeet/ParakeetEncoder.h"
#include "Platform/Speech/Parakeet/ParakeetFrontEnd.h"
#include "Platform/Speech/Parakeet/ParakeetModel.h"
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperGemm.h"

#include <algorithm>
#include <cmath>

ParakeetCtcNetwork::Loaded ParakeetCtcNetwork::load(const QString& archive, WhisperPrecision precision)
{
    std::shared_ptr<const ParakeetModel> model = ParakeetModel::load(archive, precision);
    if (model->config().ctcClasses == 0)
        throw SpeechEngineError(QStringLiteral("%1 has no CTC head").arg(archive));
    const ParakeetArchive files(archive);
    const std::span<const std::byte> bytes = files.memberEndingWith("tokenizer.model");
    if (bytes.empty())
        files.fail(QStringLiteral("it holds no tokenizer.model"));
    // This QByteArray constructor copies the bytes, so the tokenizer's data does not depend on how
    // long `files` lives.
    std::shared_ptr<const SentencePieceTokenizer> tokenizer = SentencePieceTokenizer::fromModel(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    auto network = std::make_shared<ParakeetCtcNetwork>(std::move(model));
    // The head's blank comes after the tokenizer's pieces.
    if (tokenizer->vocabularySize() != network->tokenCount())
        files.fail(QStringLiteral("its tokenizer has %1 pieces, its CTC head %2 tokens")
                       .arg(tokenizer->vocabularySize())
                       .arg(network->tokenCount()));
    // Built while `network` still holds its pointer, which the next line moves away. With N pieces
    // at indices 0 to N − 1, the N passed here is the index of the blank.
    auto spotter = std::make_shared<CtcKeywordSpotter>(network, tokenizer->vocabularySize());
    return Loaded {std::move(network), std::move(tokenizer), std::move(spotter)};
}

ParakeetCtcNetwork::ParakeetCtcNetwork(std::shared_ptr<const ParakeetModel> model)
    : m_model(std::move(model))
{
}

int ParakeetCtcNetwork::tokenCount() const
{
    // The blank is one of the classes but not a token: 1025 classes give 1024 tokens.
    return m_model->config().ctcClasses - 1;
}

CtcLogProbs ParakeetCtcNetwork::logProbs(std::span<const float> samples)
{
    // Held for the whole computation, so concurrent calls on one network run one after the other.
    std::lock_guard lock(m_mutex);
    CtcLogProbs logProbs;
    WhisperComputePool::run([&] {
        const ParakeetFeatures features = parakeetFeatures(*m_model, samples);
        logProbs = parakeetCtcLogProbs(*m_model, parakeetEncode(*m_model, features));
    });
    return logProbs;
}

CtcLogProbs parakeetCtcLogProbs(const ParakeetModel& model, const ParakeetEncoding& encoding)
{
    const WhisperMatrix& head = model.ctcHead();
    CtcLogProbs logProbs {encoding.frames, head.rows, model.config().secondsPerEncoderFrame(),
        std::vector<float>(size_t(encoding.frames) * size_t(head.rows))};
    if (encoding.frames == 0)
        return logProbs;
    WhisperGemmScratch scratch;
    whisperLinear(encoding.values.data(), encoding.frames, head, logProbs.values.data(), scratch);
    for (int frame = 0; frame < encoding.frames; ++frame) {
        float* row = logProbs.values.data() + size_t(frame) * size_t(head.rows);
        // With the row's largest value subtracted, no exponent is above 0, so exp cannot overflow,
        // and the largest entry adds 1, so the log never sees 0. A row {1000, 1000} gives a sum of
        // 2 and a shift of about 1000.693, leaving −0.693 for both.
        const float largest = *std::max_element(row, row + head.rows);
        double sum = 0.0;
        for (int c = 0; c < head.rows; ++c)
            sum += std::exp(double(row[c] - largest));
        const auto shift = float(double(largest) + std::log(sum));
        for (int c = 0; c < head.rows; ++c)
            row[c] -= shift;
    }
    return logProbs;
}
