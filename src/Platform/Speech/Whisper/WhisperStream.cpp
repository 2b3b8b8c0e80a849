#include "Platform/Speech/Whisper/WhisperStream.h"

#include "Platform/AudioDevice/Pcm16.h"
#include "Platform/AudioDevice/SampleRate.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Speech/Whisper/WhisperRecognizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

WhisperStream::WhisperStream(WhisperUtteranceDecoder& recognizer, const QString& language)
    : m_recognizer(recognizer)
    , m_language(language)
{
    // An unknown language fails here, not in the first utterance's decode.
    m_recognizer.startSequence(language);
    m_worker = std::jthread([this](std::stop_token stop) { decodeUtterances(std::move(stop)); });
}

WhisperStream::~WhisperStream()
{
    if (!m_worker.joinable())
        return;
    m_worker.request_stop();
    m_worker.join();
    m_recognizer.releaseMemory();
}

void WhisperStream::feed(std::span<const float> samples)
{
    rethrowFailure();
    m_samples.insert(m_samples.end(), samples.begin(), samples.end());
    for (const float sample : samples)
        m_piece.push_back(pcm16Of(sample));
    listenForPauses();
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

std::vector<TokenTiming> WhisperStream::heardTentatively()
{
    std::vector<TokenTiming> words;
    const std::lock_guard lock(m_mutex);
    if (!m_guess || m_guess->utterance.guess != m_guessNumber || m_guess->utterance.start != m_utteranceStart
        || m_speechEnd > m_guessEnd)
        return words;
    const double previousEnd = m_transcript.words.empty() ? 0.0 : m_transcript.words.back().end;
    for (const WhisperWord& word : ownPart(m_guess->transcript, m_guess->utterance, previousEnd).words)
        words.push_back(WhisperRecognizer::timingOf(word));
    return words;
}

Recognition WhisperStream::finish()
{
    const auto finishing = std::chrono::steady_clock::now();
    // The last samples short of a window are judged too: a guess before a word in them is not its decode.
    if (isLoud(m_judged, m_samples.size()))
        m_speechEnd = m_samples.size();
    if (m_samples.size() > m_utteranceStart)
        cutUtterance(m_samples.size(), m_samples.size(), std::numeric_limits<double>::infinity());
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_wake.notify_all();
    {
        // A caller that is cancelled stops the decode at its next step.
        const std::stop_callback stopping(
            CurrentTask::stopToken(), [source = m_worker.get_stop_source()]() mutable { source.request_stop(); });
        m_worker.join();
    }
    m_recognizer.releaseMemory();
    CurrentTask::checkCancellation();
    rethrowFailure();
    if (m_lastWordsGuess)
        mlog(QStringLiteral(
            "⏱ Whisper stream: the last words are a guess's, decoded in %1 s from %2 s before the finish")
                 .arg(m_lastWordsGuess->seconds, 0, 'f', 2)
                 .arg(std::chrono::duration<double>(finishing - m_lastWordsGuess->began).count(), 0, 'f', 2));
    return m_recognizer.recognition(m_transcript);
}

WhisperStream::Utterance WhisperStream::utteranceTo(size_t end, double until) const
{
    return Utterance {std::vector<float>(m_samples.begin() + long(m_utteranceStart), m_samples.begin() + long(end)),
        m_utteranceStart, end, double(m_utteranceStart) / kSpeechSampleRate, m_wordsFrom, until};
}

void WhisperStream::cutUtterance(size_t end, size_t nextStart, double until)
{
    Utterance utterance = utteranceTo(end, until);
    // A pause's remainder heard again after a cut, or the tail after it: decoded, near-silence
    // costs a whole window's decode and gives no words.
    utterance.quiet = m_speechEnd <= m_utteranceStart;
    {
        const std::lock_guard lock(m_mutex);
        // The last guess is this utterance's decode when no speech came after it and it is
        // being made or made; one still waiting is no nearer than the utterance itself.
        if (!m_wantedGuess && m_guessNumber > 0 && m_guessStart == m_utteranceStart && m_speechEnd <= m_guessEnd)
            utterance.guess = m_guessNumber;
        if (utterance.guess == 0)
            dropGuessesAtOpenUtterance();
        m_queue.push_back(std::move(utterance));
    }
    m_wake.notify_all();
    m_utteranceStart = nextStart;
    // The next utterance is guessed at from its own first pause on.
    m_guessedSpeechEnd = 0;
    m_wordsFrom = until;
}

bool WhisperStream::isLoud(size_t from, size_t to) const
{
    double energy = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double sample = pcm16Of(m_samples[i]);
        energy += sample * sample;
    }
    return to > from && std::sqrt(energy / double(to - from)) >= UtteranceBreaks::kPauseLevel;
}

void WhisperStream::listenForPauses()
{
    constexpr size_t window = UtteranceBreaks::kWindowSamples;
    bool spoke = false;
    for (; m_judged + window <= m_samples.size(); m_judged += window) {
        if (isLoud(m_judged, m_judged + window)) {
            m_speechEnd = m_judged + window;
            spoke = true;
        }
    }
    const bool pause = m_speechEnd > m_utteranceStart && m_speechEnd > m_guessedSpeechEnd
        && m_judged >= m_speechEnd + kGuessPauseSamples;
    if (!spoke && !pause)
        return;
    {
        const std::lock_guard lock(m_mutex);
        // Speech after the guesses at the open utterance: they are of no use.
        if (spoke)
            dropGuessesAtOpenUtterance();
        if (pause) {
            m_wantedGuess = Guess {utteranceTo(m_judged, std::numeric_limits<double>::infinity())};
            m_wantedGuess->utterance.guess = ++m_guessNumber;
            m_guessStart = m_utteranceStart;
            m_guessEnd = m_judged;
            m_guessedSpeechEnd = m_speechEnd;
        }
    }
    if (pause)
        m_wake.notify_all();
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
            if (!m_wake.wait(lock, stop, [this] { return !m_queue.empty() || m_wantedGuess || m_closed; }))
                return;
            if (m_queue.empty()) {
                if (!m_wantedGuess || !makeGuess(lock, stop))
                    return;
                continue;
            }
            utterance = std::move(m_queue.front());
            m_queue.pop_front();
            if (const Guess* guess = guessFor(utterance)) {
                takeWords(guess->transcript, utterance);
                m_lastWordsGuess = guess->timing;
                m_guess.reset();
                continue;
            }
            if (utterance.quiet)
                continue;
            m_lastWordsGuess.reset();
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

void WhisperStream::dropGuessesAtOpenUtterance()
{
    m_wantedGuess.reset();
    if (m_guessBeingMade == m_utteranceStart)
        m_guessStop.request_stop();
    if (m_guess && m_guess->utterance.start == m_utteranceStart)
        m_guess.reset();
}

bool WhisperStream::makeGuess(std::unique_lock<std::mutex>& lock, const std::stop_token& stop)
{
    Guess guess = std::move(*m_wantedGuess);
    m_wantedGuess.reset();
    guess.previousTokens = m_transcript.textTokens.size();
    const std::vector<int> previousText = m_transcript.textTokens;
    m_guessStop = std::stop_source();
    std::stop_source guessStop = m_guessStop;
    m_guessBeingMade = guess.utterance.start;
    const auto made = [&] {
        lock.lock();
        m_guessBeingMade.reset();
    };
    lock.unlock();
    try {
        const std::stop_callback stopping(stop, [guessStop]() mutable { guessStop.request_stop(); });
        const CurrentTask::Scope scope(guessStop.get_token());
        guess.timing.began = std::chrono::steady_clock::now();
        guess.transcript = m_recognizer.transcribe(guess.utterance.samples, m_language, previousText);
        guess.timing.seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - guess.timing.began).count();
    } catch (const CancelledError&) {
        made();
        return !stop.stop_requested();
    } catch (...) {
        made();
        m_failure = std::current_exception();
        return false;
    }
    made();
    if (!guessStop.stop_requested())
        m_guess = std::move(guess);
    return true;
}

const WhisperStream::Guess* WhisperStream::guessFor(const Utterance& utterance) const
{
    if (utterance.guess == 0 || !m_guess || m_guess->utterance.guess != utterance.guess
        || m_guess->previousTokens != m_transcript.textTokens.size())
        return nullptr;
    return &*m_guess;
}

WhisperTranscript WhisperStream::ownPart(
    const WhisperTranscript& transcript, const Utterance& utterance, double previousEnd)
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
    WhisperTranscript own;
    const auto tokens = transcript.textTokens.begin() + long(tokensBefore);
    own.textTokens.assign(tokens, tokens + long(tokensKept));
    const auto probabilities = transcript.probabilities.begin() + long(tokensBefore);
    own.probabilities.assign(probabilities, probabilities + long(tokensKept));
    for (size_t index = first; index < last; ++index) {
        WhisperWord word = words[index];
        // The two utterances about a cut can place a word a little apart: it starts after the one before.
        word.start = std::max(utterance.offset + word.start, previousEnd);
        word.end = std::max(utterance.offset + word.end, word.start);
        previousEnd = word.end;
        own.words.push_back(std::move(word));
    }
    own.windows = transcript.windows;
    return own;
}

void WhisperStream::takeWords(const WhisperTranscript& transcript, const Utterance& utterance)
{
    WhisperTranscript own
        = ownPart(transcript, utterance, m_transcript.words.empty() ? 0.0 : m_transcript.words.back().end);
    m_transcript.textTokens.insert(m_transcript.textTokens.end(), own.textTokens.begin(), own.textTokens.end());
    m_transcript.probabilities.insert(
        m_transcript.probabilities.end(), own.probabilities.begin(), own.probabilities.end());
    std::move(own.words.begin(), own.words.end(), std::back_inserter(m_transcript.words));
    m_transcript.windows.insert(m_transcript.windows.end(), own.windows.begin(), own.windows.end());
}

void WhisperStream::rethrowFailure()
{
    const std::lock_guard lock(m_mutex);
    if (m_failure)
        std::rethrow_exception(m_failure);
}
