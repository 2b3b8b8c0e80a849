#include "Platform/Speech/Parakeet/ParakeetRecognizer.h"

#include "Platform/Speech/Parakeet/ParakeetEncoder.h"
#include "Platform/Speech/Parakeet/ParakeetFrontEnd.h"
#include "Platform/Speech/Parakeet/ParakeetModel.h"
#include "Platform/Speech/Whisper/WhisperComputePool.h"

#include <algorithm>

namespace {

// SentencePiece's word-boundary mark.
const QString kPieceWordBoundary = QStringLiteral("\u2581");

} // namespace

ParakeetRecognizer::ParakeetRecognizer(std::shared_ptr<const ParakeetModel> model)
    : m_model(std::move(model))
{
}

std::vector<ParakeetToken> ParakeetRecognizer::tokens(std::span<const float> samples)
{
    std::lock_guard lock(m_mutex);
    std::vector<ParakeetToken> tokens;
    WhisperComputePool::run([&] {
        const ParakeetFeatures features = parakeetFeatures(*m_model, samples);
        const ParakeetEncoding encoding = parakeetEncode(*m_model, features);
        tokens = parakeetGreedyTdt(*m_model, encoding);
    });
    return tokens;
}

Recognition ParakeetRecognizer::decode(std::span<const float> samples, const QString& language)
{
    (void)language;
    return recognition(tokens(samples));
}

Recognition ParakeetRecognizer::recognition(const std::vector<ParakeetToken>& tokens) const
{
    const double seconds = m_model->config().secondsPerEncoderFrame();
    const std::vector<QString>& pieces = m_model->pieces();
    Recognition recognition;
    std::vector<TokenTiming> timings;
    QString text;
    double sum = 0.0;
    for (const ParakeetToken& token : tokens) {
        QString piece = pieces[std::size_t(token.id)];
        piece.replace(kPieceWordBoundary, QStringLiteral(" "));
        text += piece;
        sum += double(token.confidence);
        timings.push_back(TokenTiming {piece, token.id, token.frame * seconds,
            (token.frame + std::max(token.duration, 1)) * seconds, std::clamp(token.confidence, 0.0f, 1.0f)});
    }
    recognition.text = text.trimmed();
    recognition.confidence = tokens.empty() ? 0.0f : float(sum / double(tokens.size()));
    recognition.tokenTimings = std::move(timings);
    return recognition;
}
