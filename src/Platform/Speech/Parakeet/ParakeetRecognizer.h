#pragma once

#include "Platform/Speech/Parakeet/ParakeetTdtDecoder.h"
#include "Platform/Speech/SpeechEngine.h"

#include <memory>
#include <mutex>

class ParakeetModel;

// A loaded Parakeet TDT model behind the recognizer interface: one decode at a time, the whole
// recording in one pass (front end, encoder, greedy TDT), a token timing per sentence piece.
class ParakeetRecognizer final : public SpeechRecognizer
{
public:
    explicit ParakeetRecognizer(std::shared_ptr<const ParakeetModel> model);

    // The model has no language token: every language is decoded alike. Throws CancelledError when
    // the current task is cancelled.
    Recognition decode(std::span<const float> samples, const QString& language) override;
    QString engineName() const override { return QStringLiteral("parakeet"); }

    // The tokens of the decode behind `decode`.
    std::vector<ParakeetToken> tokens(std::span<const float> samples);
    // What `decode` returns for those tokens: the pieces' text ("▁" a space), a timing per token
    // (start at its frame, end after its duration, at least one frame), the mean confidence.
    Recognition recognition(const std::vector<ParakeetToken>& tokens) const;

private:
    std::shared_ptr<const ParakeetModel> m_model;
    std::mutex m_mutex;
};
