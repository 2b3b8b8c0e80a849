/*
 * Decodes a recording while it arrives: the feeding side cuts the samples into utterances and
 * queues them, and one worker thread decodes them in order and joins their words into one
 * transcript. At a pause it also asks for a guess, a decode of the open utterance so far; if no
 * speech follows, the finished utterance can take the guess's words without a second decode. The
 * transcript, queue and guesses are shared under `m_mutex`, while the samples and cut positions
 * are used without it, so the feeding calls must not overlap. `finish` comes once, after the last
 * feed.
 */
#include "Platform/Speech/UtteranceStream.h"

#include "Platform/AudioDevice/Pcm16.h"
#include "Platform/AudioDevice/SampleRate.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"

#include <algorithm>
#include <cmath>
#include <limits>

UtteranceStream::UtteranceStream(UtteranceDecoder& decoder, Rules rules)
    : m_decoder(decoder)
    , m_rules(std::move(rules))
    , m_breaks(m_rules.lengths)
{
    m_worker = std::jthread([this](std::stop_token stop) { decodeUtterances(std::move(stop)); });
}

UtteranceStream::~UtteranceStream()
{
    // After `finish` the worker is already joined and the decoder's memory released.
    if (!m_worker.joinable())
        return;
    m_worker.request_stop();
    // The worker uses the decoder until it ends, so the release has to wait for the join.
    m_worker.join();
    m_decoder.releaseMemory();
}

void UtteranceStream::feed(std::span<const float> samples)
{
    rethrowFailure();
    m_samples.insert(m_samples.end(), samples.begin(), samples.end());
    for (const float sample : samples)
        m_piece.push_back(pcm16Of(sample));
    // Comes before the cuts, which read `m_speechEnd` to tell whether an utterance held speech and
    // whether any came after its guess.
    listenForPauses();
    size_t pieceStart = m_samples.size() - m_piece.size();
    size_t handed = 0;
    const size_t pieceSamples = m_rules.pieceSamples;
    // Only whole pieces go to the cutter, which keeps the cuts independent of the feed sizes; the
    // rest waits in `m_piece`.
    for (; m_piece.size() - handed >= pieceSamples; handed += pieceSamples, pieceStart += pieceSamples) {
        const std::optional<UtteranceCut> cut = m_breaks.next(std::span(m_piece).subspan(handed, pieceSamples));
        if (!cut)
            continue;
        const size_t end = pieceStart + cut->at;
        const size_t lead = std::min(cut->lead, end - m_utteranceStart);
        // The middle of the overlap divides the words: for a cut at sample 96000 with a lead of
        // 16000, at 16 kHz, those before 5.5 s belong to this utterance and later ones to the
        // next.
        cutUtterance(end, end - lead, (double(end) - double(lead) / 2.0) / kSpeechSampleRate);
    }
    m_piece.erase(m_piece.begin(), m_piece.begin() + long(handed));

    std::vector<UtteranceWord> settled;
    {
        const std::lock_guard lock(m_mutex);
        // Copies only the words added since the last feed, so that the decoder's `appendTimings`
        // runs without the lock.
        settled.assign(m_transcript.words.begin() + long(m_heardWords), m_transcript.words.end());
    }
    m_heardWords += settled.size();
    for (const UtteranceWord& word : settled)
        m_decoder.appendTimings(word, m_heard);
}

std::vector<TokenTiming> UtteranceStream::heardTentatively()
{
    std::vector<TokenTiming> words;
    const std::lock_guard lock(m_mutex);
    // A guess counts only while it is the latest one asked for, covers the open utterance and has
    // no speech after its end.
    if (!m_guess || m_guess->utterance.guess != m_guessNumber || m_guess->utterance.start != m_utteranceStart
        || m_speechEnd > m_guessEnd)
        return words;
    const double previousEnd = m_transcript.words.empty() ? 0.0 : m_transcript.words.back().end;
    const Utterance& utterance = m_guess->utterance;
    for (const UtteranceWord& word :
        ownPart(m_guess->transcript, utterance.offset, utterance.from, utterance.until, previousEnd).words)
        m_decoder.appendTimings(word, words);
    return words;
}

Recognition UtteranceStream::finish()
{
    const auto finishing = std::chrono::steady_clock::now();
    // The last samples short of a window are judged too: a guess before a word in them is not its decode.
    if (isLoud(m_judged, m_samples.size()))
        m_speechEnd = m_samples.size();
    // No utterance follows, so this one keeps every word from `m_wordsFrom` on.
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
    m_decoder.releaseMemory();
    // A cancelled worker leaves no failure behind; without this check its unfinished transcript
    // would be returned as the result.
    CurrentTask::checkCancellation();
    rethrowFailure();
    if (m_lastWordsGuess)
        mlog(QStringLiteral("⏱ %1 stream: the last words are a guess's, decoded in %2 s from %3 s before the finish")
                 .arg(m_rules.engine)
                 .arg(m_lastWordsGuess->seconds, 0, 'f', 2)
                 .arg(std::chrono::duration<double>(finishing - m_lastWordsGuess->began).count(), 0, 'f', 2));
    return m_decoder.recognition(m_transcript);
}

UtteranceStream::Utterance UtteranceStream::utteranceTo(size_t end, double until) const
{
    // The samples are copied because `m_samples` goes on growing, and may move in memory, while
    // the worker decodes.
    return Utterance {std::vector<float>(m_samples.begin() + long(m_utteranceStart), m_samples.begin() + long(end)),
        m_utteranceStart, end, double(m_utteranceStart) / kSpeechSampleRate, m_wordsFrom, until};
}

void UtteranceStream::cutUtterance(size_t end, size_t nextStart, double until)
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
        // With no guess to take, one still waiting or running would only hold up this utterance on
        // the single worker.
        if (utterance.guess == 0)
            dropGuessesAtOpenUtterance();
        m_queue.push_back(std::move(utterance));
    }
    m_wake.notify_all();
    m_utteranceStart = nextStart;
    // The next utterance is guessed at from its own first pause on.
    m_guessedSpeechEnd = 0;
    // The bound where this utterance's words stop is the one where the next one's begin, so no
    // place falls to both or to neither.
    m_wordsFrom = until;
}

// Measured in 16-bit units, as `kPauseLevel` is. An empty range is not loud.
bool UtteranceStream::isLoud(size_t from, size_t to) const
{
    double energy = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double sample = pcm16Of(m_samples[i]);
        energy += sample * sample;
    }
    return to > from && std::sqrt(energy / double(to - from)) >= UtteranceBreaks::kPauseLevel;
}

void UtteranceStream::listenForPauses()
{
    constexpr size_t window = UtteranceBreaks::kWindowSamples;
    bool spoke = false;
    for (; m_judged + window <= m_samples.size(); m_judged += window) {
        if (isLoud(m_judged, m_judged + window)) {
            m_speechEnd = m_judged + window;
            spoke = true;
        }
    }
    // Asks for one guess per stretch of speech: with a `guessPauseSamples` of 4800, speech ending
    // at sample 32000 is guessed at once 36800 samples are judged.
    const bool pause = m_speechEnd > m_utteranceStart && m_speechEnd > m_guessedSpeechEnd
        && m_judged >= m_speechEnd + m_rules.guessPauseSamples;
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

// The worker's loop: queued utterances go before guesses, and a stop or an error ends it for good.
void UtteranceStream::decodeUtterances(std::stop_token stop)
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
                // With nothing queued and no guess wanted, the stream is closed and the work done.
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
            // Skipped before `m_lastWordsGuess` is cleared: a quiet utterance adds no words, so
            // the last ones are still the guess's.
            if (utterance.quiet)
                continue;
            m_lastWordsGuess.reset();
            previousText = m_transcript.textTokens;
        }
        try {
            const UtteranceTranscript transcript = m_decoder.transcribe(utterance.samples, previousText);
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

// The caller holds `m_mutex`. Guesses at earlier utterances stay, as those may still be queued and
// waiting to take them.
void UtteranceStream::dropGuessesAtOpenUtterance()
{
    m_wantedGuess.reset();
    if (m_guessBeingMade == m_utteranceStart)
        m_guessStop.request_stop();
    if (m_guess && m_guess->utterance.start == m_utteranceStart)
        m_guess.reset();
}

// Entered and left with the lock held; only the decode runs without it, so feeding can go on.
// False tells the worker to end.
bool UtteranceStream::makeGuess(std::unique_lock<std::mutex>& lock, const std::stop_token& stop)
{
    Guess guess = std::move(*m_wantedGuess);
    m_wantedGuess.reset();
    guess.previousTokens = m_transcript.textTokens.size();
    const std::vector<int> previousText = m_transcript.textTokens;
    // Each guess has its own stop source, so that dropping it does not stop the worker.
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
        guess.transcript = m_decoder.transcribe(guess.utterance.samples, previousText);
        guess.timing.seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - guess.timing.began).count();
    } catch (const CancelledError&) {
        made();
        // Speech that made the guess useless lets the worker carry on; a stop of the worker itself
        // does not.
        return !stop.stop_requested();
    } catch (...) {
        made();
        m_failure = std::current_exception();
        return false;
    }
    made();
    // The guess may have been dropped after its decode ended but before the lock was taken again.
    if (!guessStop.stop_requested())
        m_guess = std::move(guess);
    return true;
}

// Refuses a guess if text tokens have joined the transcript since it began, because it was decoded
// after a different previous text. The pointer holds only until `m_guess` changes, so the caller
// keeps the lock.
const UtteranceStream::Guess* UtteranceStream::guessFor(const Utterance& utterance) const
{
    if (utterance.guess == 0 || !m_guess || m_guess->utterance.guess != utterance.guess
        || m_guess->previousTokens != m_transcript.textTokens.size())
        return nullptr;
    return &*m_guess;
}

namespace {

bool isPunctuation(const QString& text)
{
    const QString trimmed = text.trimmed();
    // `all_of` is true for an empty range, hence the check for blank text.
    return !trimmed.isEmpty() && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isPunct(); });
}

} // namespace

// Keeps the words whose middle lies from `from` up to but not including `until`, and moves them to
// stream time: at offset 5.0, a word from 0.4 to 0.8 has its place at 5.6.
UtteranceTranscript UtteranceStream::ownPart(
    const UtteranceTranscript& transcript, double offset, double from, double until, double previousEnd)
{
    const std::vector<UtteranceWord>& words = transcript.words;
    // A word's place decides where it goes; a mark of punctuation goes with the word it follows,
    // however it was timed, so that a word and its period end up in the same utterance.
    std::vector<double> places(words.size());
    for (size_t index = 0; index < words.size(); ++index) {
        places[index] = index > 0 && isPunctuation(words[index].text)
            ? places[index - 1]
            : offset + (words[index].start + words[index].end) / 2.0;
    }
    size_t first = 0;
    while (first < words.size() && places[first] < from)
        ++first;
    size_t last = first;
    while (last < words.size() && places[last] < until)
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
    UtteranceTranscript own;
    const auto tokens = transcript.textTokens.begin() + long(tokensBefore);
    own.textTokens.assign(tokens, tokens + long(tokensKept));
    // Cut at the same positions as the tokens, so the transcript must hold one probability per
    // text token.
    const auto probabilities = transcript.probabilities.begin() + long(tokensBefore);
    own.probabilities.assign(probabilities, probabilities + long(tokensKept));
    // The two utterances about a cut can place a word a little apart: it starts after the one before,
    // and a word so moved moves the next in turn; the others keep the times their decode gave.
    double earliest = previousEnd;
    for (size_t index = first; index < last; ++index) {
        UtteranceWord word = words[index];
        const double start = offset + word.start;
        word.start = std::max(start, earliest);
        word.end = std::max(offset + word.end, word.start);
        // With a previous end of 5.6, a word timed 5.5 to 5.9 is moved to start at 5.6, and the
        // next may then not start before 5.9. A word that was not moved sets no such bound.
        earliest = word.start > start ? word.end : previousEnd;
        for (UtteranceWord::TimedToken& token : word.timedTokens) {
            // Moving the word's start can leave its tokens outside it; the clamps bring them back
            // in, with no end before its start.
            token.start = std::clamp(offset + token.start, word.start, word.end);
            token.end = std::clamp(offset + token.end, token.start, word.end);
        }
        own.words.push_back(std::move(word));
    }
    return own;
}

// The caller holds `m_mutex`. The single worker takes utterances in queue order, so appending
// keeps the transcript in the order of the stream.
void UtteranceStream::takeWords(const UtteranceTranscript& transcript, const Utterance& utterance)
{
    UtteranceTranscript own = ownPart(transcript, utterance.offset, utterance.from, utterance.until,
        m_transcript.words.empty() ? 0.0 : m_transcript.words.back().end);
    m_transcript.textTokens.insert(m_transcript.textTokens.end(), own.textTokens.begin(), own.textTokens.end());
    m_transcript.probabilities.insert(
        m_transcript.probabilities.end(), own.probabilities.begin(), own.probabilities.end());
    std::move(own.words.begin(), own.words.end(), std::back_inserter(m_transcript.words));
}

void UtteranceStream::rethrowFailure()
{
    const std::lock_guard lock(m_mutex);
    // The failure is not cleared, so every later feed throws it again.
    if (m_failure)
        std::rethrow_exception(m_failure);
}
