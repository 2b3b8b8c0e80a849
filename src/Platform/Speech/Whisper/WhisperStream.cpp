#include "Platform/Speech/Whisper/WhisperStream.h"

#include "Platform/AudioDevice/Pcm16.h"
#include "Platform/AudioDevice/SampleRate.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Speech/Whisper/WhisperRecognizer.h"

#include <algorithm>
#include <limits>

WhisperStream::WhisperStream(WhisperRecognizer& recognizer, const QString& language)
    : m_recognizer(recognizer)
    , m_language(language)
{
    // An unknown language fails here, not in the first utterance's decode.
    m_recognizer.startSequence(language);
    m_worker = std::jthread([this](std::stop_token stop) { decodeUtterances(std::move(stop)); });
}

WhisperStream::~WhisperStream() = default;

void WhisperStream::feed(std::span<const float> samples)
{
    rethrowFailure();
    m_samples.insert(m_samples.end(), samples.begin(), samples.end());
    for (const float sample : samples)
        m_piece.push_back(pcm16Of(sample));
    size_t pieceStart = m_samples.size() - m_piece.size();
    size_t handed = 0;
    for (; m_piece.size() - handed >= kPieceSamples; handed += kPieceSamples, pieceStart += kPieceSamples) {
        const std::optional<UtteranceCut> cut = m_breaks.next(std::span(m_piece).subspan(handed, kPieceSamples));
        if (!cut)
            continue;
        const size_t end = pieceStart + cut->at;
        const size_t lead = std::min(cut->lead, end - m_utteranceStart);
        cutUtterance(end, end - lead, (double(end) - double(lead) / 2.0) / kSpeechSampleRate);
    }
    m_piece.erase(m_piece.begin(), m_piece.begin() + long(handed));

    std::vector<WhisperWord> settled;
    {
        const std::lock_guard lock(m_mutex);
        settled.assign(m_transcript.words.begin() + long(m_heardWords), m_transcript.words.end());
    }
    m_heardWords += settled.size();
    for (const WhisperWord& word : settled)
        m_heard.push_back(WhisperRecognizer::timingOf(word));
}

Recognition WhisperStream::finish()
{
    if (m_samples.size() > m_utteranceStart)
        cutUtterance(m_samples.size(), m_samples.size(), std::numeric_limits<double>::infinity());
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_wake.notify_all();
    m_worker.join();
    rethrowFailure();
    return m_recognizer.recognition(m_transcript);
}

void WhisperStream::cutUtterance(size_t end, size_t nextStart, double until)
{
    Utterance utterance {std::vector<float>(m_samples.begin() + long(m_utteranceStart), m_samples.begin() + long(end)),
        double(m_utteranceStart) / kSpeechSampleRate, m_wordsFrom, until};
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(utterance));
    }
    m_wake.notify_all();
    m_utteranceStart = nextStart;
    m_wordsFrom = until;
}

void WhisperStream::decodeUtterances(std::stop_token stop)
{
    // The decode looks at the stop between its steps.
    const CurrentTask::Scope scope(stop);
    for (;;) {
        Utterance utterance;
        std::vector<int> previousText;
        {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait(lock, stop, [this] { return !m_queue.empty() || m_closed; }) || m_queue.empty())
                return;
            utterance = std::move(m_queue.front());
            m_queue.pop_front();
            previousText = m_transcript.textTokens;
        }
        try {
            const WhisperTranscript transcript = m_recognizer.transcribe(utterance.samples, m_language, previousText);
            const std::lock_guard lock(m_mutex);
            takeWords(transcript, utterance);
        } catch (const CancelledError&) {
            return;
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            m_failure = std::current_exception();
            return;
        }
    }
}

void WhisperStream::takeWords(const WhisperTranscript& transcript, const Utterance& utterance)
{
    const std::vector<WhisperWord>& words = transcript.words;
    const auto middle = [&](const WhisperWord& word) { return utterance.offset + (word.start + word.end) / 2.0; };
    size_t first = 0;
    while (first < words.size() && middle(words[first]) < utterance.from)
        ++first;
    size_t last = first;
    while (last < words.size() && middle(words[last]) < utterance.until)
        ++last;
    // The words hold the text tokens in order; without word timings every token is kept.
    size_t tokensBefore = 0;
    size_t tokensKept = 0;
    size_t tokensInWords = 0;
    for (size_t index = 0; index < words.size(); ++index) {
        const size_t count = words[index].tokens.size();
        tokensInWords += count;
        if (index < first)
            tokensBefore += count;
        else if (index < last)
            tokensKept += count;
    }
    if (tokensInWords != transcript.textTokens.size()) {
        tokensBefore = 0;
        tokensKept = transcript.textTokens.size();
    }
    const auto tokens = transcript.textTokens.begin() + long(tokensBefore);
    m_transcript.textTokens.insert(m_transcript.textTokens.end(), tokens, tokens + long(tokensKept));
    const auto probabilities = transcript.probabilities.begin() + long(tokensBefore);
    m_transcript.probabilities.insert(
        m_transcript.probabilities.end(), probabilities, probabilities + long(tokensKept));
    for (size_t index = first; index < last; ++index) {
        WhisperWord word = words[index];
        // The two utterances about a cut can place a word a little apart: it starts after the one before.
        const double previousEnd = m_transcript.words.empty() ? 0.0 : m_transcript.words.back().end;
        word.start = std::max(utterance.offset + word.start, previousEnd);
        word.end = std::max(utterance.offset + word.end, word.start);
        m_transcript.words.push_back(std::move(word));
    }
    m_transcript.windows.insert(m_transcript.windows.end(), transcript.windows.begin(), transcript.windows.end());
}

void WhisperStream::rethrowFailure()
{
    const std::lock_guard lock(m_mutex);
    if (m_failure)
        std::rethrow_exception(m_failure);
}
