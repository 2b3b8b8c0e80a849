#pragma once

#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/UtteranceBreaks.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// One word of an utterance's decode.
struct UtteranceWord
{
    // With its leading space when the word had one.
    QString text;
    std::vector<int> tokens;
    // Seconds from the utterance's first sample (from the stream's once the stream took it).
    double start = 0.0;
    double end = 0.0;
    float probability = 0.0f;
    // Each token's place and probability, on the same clock, for an engine that times its tokens;
    // empty for one that times only words.
    struct TimedToken
    {
        double start = 0.0;
        double end = 0.0;
        float probability = 0.0f;
    };
    std::vector<TimedToken> timedTokens;
};

// What one utterance decodes to: its text tokens in order, with their probabilities, and its words,
// which hold the same tokens in the same order (an engine without word timings gives no words).
struct UtteranceTranscript
{
    std::vector<int> textTokens;
    std::vector<float> probabilities;
    std::vector<UtteranceWord> words;
};

// What an UtteranceStream asks of its engine.
class UtteranceDecoder
{
public:
    virtual ~UtteranceDecoder() = default;

    // One utterance's decode after the text tokens before it (an engine may ignore them). Throws
    // CancelledError when the current task is cancelled.
    virtual UtteranceTranscript transcribe(std::span<const float> samples, std::span<const int> previousText) = 0;
    virtual void releaseMemory() = 0;
    // The recognition the utterances' transcripts make, joined.
    virtual Recognition recognition(const UtteranceTranscript& transcript) const = 0;
    // The timings a word of that recognition has.
    virtual void appendTimings(const UtteranceWord& word, std::vector<TokenTiming>& timings) const = 0;
};

// A decode made while the audio arrives: the audio is cut at pauses into utterances, and each is
// decoded on the stream's own thread as soon as it ends, with the text before it, so that the finish
// decodes only the last. The open utterance is guessed at too: at each short pause its audio so far
// is decoded, and when no speech follows before it is cut or the stream finishes, that guess is its
// decode, so that a finish after a pause has nothing left to do. The words of an utterance are timed
// from the stream's first sample; about a cut, a word comes from the utterance that holds its middle
// on its side of the audio both heard. Destroying the stream stops its decode at the next decoder
// step. Once it is finished or destroyed, the decoder's memory goes back to the system.
class UtteranceStream final : public RecognitionStream
{
public:
    // Where an engine's utterances are cut, and when the open one is guessed at.
    struct Rules
    {
        UtteranceBreaks::Lengths lengths;
        // The audio goes to the breaks in pieces of this size: a cut without a pause falls in the
        // quietest window of the piece that made the utterance too long.
        size_t pieceSamples = 0;
        // The open utterance is guessed at after this much quiet (windows of the breaks' size below
        // their pause level): a guess that speech overtakes is dropped at once.
        size_t guessPauseSamples = 0;
        // The engine's name in the finish's log line.
        QString engine;
    };

    UtteranceStream(UtteranceDecoder& decoder, Rules rules);
    ~UtteranceStream() override;
    UtteranceStream(const UtteranceStream&) = delete;
    UtteranceStream& operator=(const UtteranceStream&) = delete;

    // Throws the error of an utterance's decode that failed.
    void feed(std::span<const float> samples) override;
    // The words of the utterances decoded so far.
    std::span<const TokenTiming> heardSoFar() const override { return m_heard; }
    // The words of the latest guess at the open utterance, when no speech came after it.
    std::vector<TokenTiming> heardTentatively() override;
    Recognition finish() override;

    // What of an utterance's transcript is its own: the words whose middle lies in [from, until)
    // stream seconds, timed in the stream from `offset` and after words that end at `previousEnd`,
    // and the punctuation that follows the last of them in the transcript, wherever it was timed.
    // Without words every token is kept.
    static UtteranceTranscript ownPart(
        const UtteranceTranscript& transcript, double offset, double from, double until, double previousEnd);

private:
    struct Utterance
    {
        std::vector<float> samples;
        // Its first sample and the end of its samples in the stream.
        size_t start = 0;
        size_t end = 0;
        // Where its first sample lies in the stream, in seconds.
        double offset = 0.0;
        // Its words are those whose middle lies from `from` to before `until` (stream seconds).
        double from = 0.0;
        double until = 0.0;
        // The guess that is its decode when it was made (guesses are numbered from 1; 0 none).
        std::uint64_t guess = 0;
        // No window of it is above the pause level: there is nothing in it to decode.
        bool quiet = false;
    };

    // When a guess's decode began, and how long it took.
    struct Timing
    {
        std::chrono::steady_clock::time_point began;
        double seconds = 0.0;
    };

    // A decode of the open utterance's audio so far, with the text before it that it was given.
    struct Guess
    {
        Utterance utterance;
        size_t previousTokens = 0;
        UtteranceTranscript transcript;
        Timing timing;
    };

    Utterance utteranceTo(size_t end, double until) const;
    void cutUtterance(size_t end, size_t nextStart, double until);
    // Whether samples [from, to) are above the breaks' pause level.
    bool isLoud(size_t from, size_t to) const;
    // Judges the loudness of the windows fed since the last call, and asks for a guess at a pause.
    void listenForPauses();
    void decodeUtterances(std::stop_token stop);
    // Makes the wanted guess, with `lock` released meanwhile; false when the stream stops.
    bool makeGuess(std::unique_lock<std::mutex>& lock, const std::stop_token& stop);
    // Drops the guesses at the open utterance, wanted, being made or made; a guess at an utterance
    // cut before is that utterance's decode. With m_mutex held.
    void dropGuessesAtOpenUtterance();
    // The made guess that is `utterance`'s decode, if any.
    const Guess* guessFor(const Utterance& utterance) const;
    void takeWords(const UtteranceTranscript& transcript, const Utterance& utterance);
    void rethrowFailure();

    UtteranceDecoder& m_decoder;
    Rules m_rules;
    UtteranceBreaks m_breaks;
    // Everything fed; the samples not yet handed to the breaks, as 16-bit.
    std::vector<float> m_samples;
    std::vector<int16_t> m_piece;
    size_t m_utteranceStart = 0;
    double m_wordsFrom = 0.0;
    std::vector<TokenTiming> m_heard;
    size_t m_heardWords = 0;
    // Samples judged for loudness and the end of the last loud window; the last guess asked for
    // (its number, start and end).
    size_t m_judged = 0;
    size_t m_speechEnd = 0;
    std::uint64_t m_guessNumber = 0;
    size_t m_guessStart = 0;
    size_t m_guessEnd = 0;
    size_t m_guessedSpeechEnd = 0;

    // The utterances still to decode, what those decoded gave, and a decode's failure.
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<Utterance> m_queue;
    bool m_closed = false;
    // The guess to make next, the last one made, and the stop of the one being made.
    std::optional<Guess> m_wantedGuess;
    std::optional<Guess> m_guess;
    std::stop_source m_guessStop;
    // The first sample of the utterance whose guess is being made.
    std::optional<size_t> m_guessBeingMade;
    UtteranceTranscript m_transcript;
    std::exception_ptr m_failure;
    // The guess that decoded the last utterance with speech, for the finish's log: what is left
    // after the release is what it had not done by then.
    std::optional<Timing> m_lastWordsGuess;

    // NOTE: last, so that its thread is stopped before anything it uses goes away.
    std::jthread m_worker;
};
