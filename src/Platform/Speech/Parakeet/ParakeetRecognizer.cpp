/*
 * Runs recordings through the front end, the encoder and the greedy decoder, then turns the tokens
 * into text, words and timings. Both decode and transcribe go through tokens(), which holds the
 * lock and does the heavy work on the compute pool. What follows only reads the model:
 * transcript() groups tokens into words, and recognition() derives text, confidence and timings
 * from that transcript, so streamed and whole decodes share one conversion.
 */
#include "Platform/Speech/Parakeet/ParakeetRecognizer.h"

#include "Platform/Foundation/Task.h"
#include "Platform/Speech/Parakeet/ParakeetEncoder.h"
#include "Platform/Speech/Parakeet/ParakeetFrontEnd.h"
#include "Platform/Speech/Parakeet/ParakeetModel.h"
#include "Platform/Speech/Parakeet/ParakeetStream.h"
#include "Platform/Speech/Whisper/WhisperComputePool.h"

#include <algorithm>

namespace {

// SentencePiece's word-boundary mark.
const QString kWordBoundary = QStringLiteral("\u2581");

// Expects text from pieceText, whose leading space is trimmed first. The empty check matters: a
// lone word-boundary mark trims to nothing, and all_of is true for nothing.
bool isPunctuation(const QString& piece)
{
    const QString trimmed = piece.trimmed();
    return !trimmed.isEmpty() && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isPunct(); });
}

} // namespace

ParakeetRecognizer::ParakeetRecognizer(std::shared_ptr<const ParakeetModel> model)
    : m_model(std::move(model))
{
}

std::vector<ParakeetToken> ParakeetRecognizer::tokens(std::span<const float> samples)
{
    // Held for the whole decode, so that concurrent callers take turns.
    std::lock_guard lock(m_mutex);
    std::vector<ParakeetToken> tokens;
    // The compute thread looks at the caller's stop between the encoder's layers.
    WhisperComputePool::run([&, stop = CurrentTask::stopToken()] {
        // The stop token was read in the lambda's capture, on the calling thread; this scope makes
        // it current on the thread that computes.
        const CurrentTask::Scope scope(stop);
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

std::unique_ptr<RecognitionStream> ParakeetRecognizer::startStream(const QString& language)
{
    (void)language;
    return std::make_unique<ParakeetStream>(*this);
}

QString ParakeetRecognizer::pieceText(int id) const
{
    // A copy, so that the replacement leaves the shared model alone. The id must be a real
    // token's: the blank has no piece.
    QString piece = m_model->pieces()[std::size_t(id)];
    piece.replace(kWordBoundary, QStringLiteral(" "));
    return piece;
}

UtteranceTranscript ParakeetRecognizer::transcript(const std::vector<ParakeetToken>& tokens) const
{
    const double seconds = m_model->config().secondsPerEncoderFrame();
    UtteranceTranscript transcript;
    for (const ParakeetToken& token : tokens) {
        const QString piece = pieceText(token.id);
        // With 0.08 s per frame, a token at frame 10 of duration 3 spans 0.80 to 1.04 s; duration
        // 0 counts as one frame and ends at 0.88 s.
        const double start = token.frame * seconds;
        const double end = (token.frame + std::max(token.duration, 1)) * seconds;
        transcript.textTokens.push_back(token.id);
        transcript.probabilities.push_back(token.confidence);
        // The first token opens a word even without a leading space, so back() below always has
        // one.
        if (transcript.words.empty() || piece.startsWith(QLatin1Char(' ')) || isPunctuation(piece))
            transcript.words.push_back(UtteranceWord {{}, {}, start, end, token.confidence, {}});
        UtteranceWord& word = transcript.words.back();
        word.text += piece;
        word.tokens.push_back(token.id);
        word.end = std::max(word.end, end);
        // A word is only as sure as its least sure piece: 0.9 and 0.6 give 0.6.
        word.probability = std::min(word.probability, token.confidence);
        word.timedTokens.push_back(UtteranceWord::TimedToken {start, end, token.confidence});
    }
    return transcript;
}

UtteranceTranscript ParakeetRecognizer::transcribe(std::span<const float> samples, std::span<const int> previousText)
{
    (void)previousText;
    return transcript(tokens(samples));
}

Recognition ParakeetRecognizer::recognition(const std::vector<ParakeetToken>& tokens) const
{
    return recognition(transcript(tokens));
}

Recognition ParakeetRecognizer::recognition(const UtteranceTranscript& transcript) const
{
    Recognition recognition;
    QString text;
    for (const int id : transcript.textTokens)
        text += pieceText(id);
    recognition.text = text.trimmed();
    double sum = 0.0;
    for (const float probability : transcript.probabilities)
        sum += double(probability);
    // The mean over tokens, 0.75 for 0.9 and 0.6; no tokens give 0 instead of a division by zero.
    recognition.confidence
        = transcript.probabilities.empty() ? 0.0f : float(sum / double(transcript.probabilities.size()));
    std::vector<TokenTiming> timings;
    for (const UtteranceWord& word : transcript.words)
        appendTimings(word, timings);
    recognition.tokenTimings = std::move(timings);
    return recognition;
}

void ParakeetRecognizer::appendTimings(const UtteranceWord& word, std::vector<TokenTiming>& timings) const
{
    // Tokens and their times are matched by index, stopping at the shorter list; entries already
    // in the output stay.
    for (std::size_t i = 0; i < word.tokens.size() && i < word.timedTokens.size(); ++i) {
        const UtteranceWord::TimedToken& token = word.timedTokens[i];
        timings.push_back(TokenTiming {pieceText(word.tokens[i]), word.tokens[i], token.start, token.end,
            std::clamp(token.probability, 0.0f, 1.0f)});
    }
}
