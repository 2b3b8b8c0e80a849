#pragma once

#include "Platform/Speech/Parakeet/ParakeetTdtDecoder.h"
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/UtteranceStream.h"

#include <memory>
#include <mutex>

class ParakeetModel;

// A loaded Parakeet TDT model behind the recognizer interface: one decode at a time, the whole
// recording in one pass (front end, encoder, greedy TDT), a token timing per sentence piece. Its
// stream (ParakeetStream) decodes each utterance the same way as it ends.
class ParakeetRecognizer final : public SpeechRecognizer, public UtteranceDecoder
{
public:
    explicit ParakeetRecognizer(std::shared_ptr<const ParakeetModel> model);

    // The model has no language token: every language is decoded alike. Throws CancelledError when
    // the current task is cancelled.
    Recognition decode(std::span<const float> samples, const QString& language) override;
    QString engineName() const override { return QStringLiteral("parakeet"); }
    std::unique_ptr<RecognitionStream> startStream(const QString& language) override;

    // The tokens of the decode behind `decode`. Throws CancelledError when the current task is cancelled.
    std::vector<ParakeetToken> tokens(std::span<const float> samples);
    // What `decode` returns for those tokens: the pieces' text ("▁" a space), a timing per token
    // (start at its frame, end after its duration, at least one frame), the mean confidence.
    Recognition recognition(const std::vector<ParakeetToken>& tokens) const;
    // Those tokens as words: a piece with the word-boundary mark begins one, and so does a mark of
    // punctuation, timed as NeMo emitted it (the stream keeps it with the word before it); any
    // other piece goes on the word before it.
    UtteranceTranscript transcript(const std::vector<ParakeetToken>& tokens) const;

    // As the stream's decoder: each utterance decoded afresh, as `decode` decodes it alone, so
    // that its tokens are those of a whole decode of its audio (the text before it is not used).
    UtteranceTranscript transcribe(std::span<const float> samples, std::span<const int> previousText) override;
    void releaseMemory() override { }
    Recognition recognition(const UtteranceTranscript& transcript) const override;
    void appendTimings(const UtteranceWord& word, std::vector<TokenTiming>& timings) const override;

private:
    QString pieceText(int id) const;

    std::shared_ptr<const ParakeetModel> m_model;
    std::mutex m_mutex;
};
