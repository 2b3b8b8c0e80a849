#include "Platform/Speech/Whisper/WhisperDecoding.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperTextDecoder.h"
#include "Platform/Speech/Whisper/WhisperTokenizer.h"
#include "Platform/Speech/Whisper/WhisperVectorMath.h"
#include "Platform/Speech/Whisper/WhisperWordAlignment.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <random>

namespace {

constexpr int kWhisperWindowPositions = kWhisperWindowFrames / 2;
// Encoder positions past the audio's own in a reduced context: about 1.3 s.
constexpr int kWhisperReducedContextMargin = 64;
// Mel frames per timestamp step (0.02 s) and per second.
constexpr int kWhisperFramesPerTimestamp = 2;
constexpr double kWhisperFramesPerSecond = 100.0;
constexpr int kWhisperTextPositions = 448;
// Seconds a window's last word may end past its closing timestamp.
constexpr double kWhisperLastWordOverrun = 0.5;
// A rest shorter than this after the last window's text is not decoded when that window heard it.
constexpr int kWhisperShortestRestFrames = 100;
// Above this temperature a window's text no longer primes the next one.
constexpr double kWhisperPromptResetTemperature = 0.5;

// Thrown between steps once the decode is past its time limit, caught where the windows are walked.
struct WhisperTimeLimitReached
{ };

// log Σ exp over all of `logits`.
double whisperLogSumExp(std::span<const float> logits)
{
    return double(whisperLogSumExpRow(logits.data(), int(logits.size())));
}

// The text tokens of a window, its segments' timestamps dropped.
std::vector<int> whisperTextOnly(std::span<const int> tokens, const WhisperVocabulary& vocabulary,
    std::span<const float> probabilities, std::vector<float>* keptProbabilities)
{
    std::vector<int> text;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!vocabulary.isText(tokens[i]))
            continue;
        text.push_back(tokens[i]);
        if (keptProbabilities)
            keptProbabilities->push_back(probabilities[i]);
    }
    return text;
}

} // namespace

struct WhisperDecoding::Hypothesis
{
    std::vector<int> tokens;
    std::vector<float> probabilities;
    double sumLogProb = 0.0;
    bool ended = false;

    // Openai's and faster-whisper's ranking without a length penalty: log-probability per token.
    double rankScore() const { return sumLogProb / double(std::max<size_t>(tokens.size(), 1)); }
};

WhisperDecoding::WhisperDecoding(WhisperTextDecoder& decoder, const WhisperTokenizer& tokenizer,
    const WhisperLogitRules& rules, std::vector<int> startSequence, WhisperDecodingOptions options, const Clock& clock)
    : m_decoder(decoder)
    , m_tokenizer(tokenizer)
    , m_rules(rules)
    , m_startSequence(std::move(startSequence))
    , m_options(std::move(options))
    , m_clock(clock)
    , m_deadline(std::numeric_limits<double>::infinity())
    , m_filtered(size_t(decoder.vocabularySize()) * size_t(std::max(1, decoder.maxSequences())))
    , m_weights(size_t(decoder.vocabularySize()))
{
}

std::vector<int> WhisperDecoding::initialTokens(std::span<const int> previous) const
{
    std::vector<int> initial;
    if (!previous.empty()) {
        initial.push_back(m_tokenizer.vocabulary().specials().startOfPrevious);
        const size_t kept = std::min<size_t>(previous.size(), maxPromptTokens);
        initial.insert(initial.end(), previous.end() - long(kept), previous.end());
    }
    initial.insert(initial.end(), m_startSequence.begin(), m_startSequence.end());
    return initial;
}

double WhisperDecoding::compressionRatio(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // qCompress is zlib's compress at its default level behind a 4-byte length.
    const qsizetype compressed = qCompress(utf8).size() - 4;
    return compressed > 0 ? double(utf8.size()) / double(compressed) : 0.0;
}

int WhisperDecoding::maxSteps(std::span<const int> initial) const
{
    return std::max(0, std::min(m_options.sampleLength, kWhisperTextPositions - int(initial.size())));
}

double WhisperDecoding::textLogNormalizer(std::span<const float> logits) const
{
    return whisperLogSumExp(logits.first(size_t(m_tokenizer.vocabulary().specials().endOfText)));
}

// Runs `initial` through the decoder once and has `sequences` sequences continue it; returns the
// logits after its last token, which every sequence starts from. The no-speech probability is read
// at the <|startoftranscript|> position.
std::span<const float> WhisperDecoding::start(std::span<const int> initial, int sequences, float& noSpeechProbability)
{
    const WhisperSpecialTokens& specials = m_tokenizer.vocabulary().specials();
    const int length = int(initial.size());
    const int startIndex = int(initial.size() - m_startSequence.size());
    std::vector<int> rows {startIndex};
    if (startIndex != length - 1)
        rows.push_back(length - 1);
    checkpoint();
    m_decoder.reset(1);
    const std::span<const float> logits = m_decoder.append(initial, length, rows);
    const size_t vocabulary = size_t(m_decoder.vocabularySize());
    const std::span<const float> atStart = logits.first(vocabulary);
    noSpeechProbability = float(std::exp(double(atStart[size_t(specials.noSpeech)]) - whisperLogSumExp(atStart)));
    if (sequences > 1)
        m_decoder.reorder(std::vector<int>(size_t(sequences), 0));
    return logits.subspan((rows.size() - 1) * vocabulary, vocabulary);
}

WhisperWindowDecode WhisperDecoding::finished(
    const Hypothesis& hypothesis, float noSpeechProbability, double temperature) const
{
    WhisperWindowDecode decode;
    decode.tokens = hypothesis.tokens;
    decode.probabilities = hypothesis.probabilities;
    decode.sumLogProb = hypothesis.sumLogProb;
    decode.avgLogProb = hypothesis.sumLogProb / double(hypothesis.tokens.size() + 1);
    decode.noSpeechProbability = noSpeechProbability;
    decode.temperature = temperature;
    const std::vector<int> text = whisperTextOnly(decode.tokens, m_tokenizer.vocabulary(), {}, nullptr);
    decode.compressionRatio = compressionRatio(m_tokenizer.text(text));
    return decode;
}

WhisperWindowDecode WhisperDecoding::decodeWindow(std::span<const int> initial, double temperature)
{
    if (temperature > 0.0)
        return sampleWindow(initial, temperature, std::clamp(m_options.bestOf, 1, m_decoder.maxSequences()));
    if (m_options.beamSize > 1)
        return beamWindow(initial);
    return sampleWindow(initial, 0.0, 1);
}

// Greedy at temperature 0, otherwise `sequences` independent samples of which the best ranked wins.
WhisperWindowDecode WhisperDecoding::sampleWindow(std::span<const int> initial, double temperature, int sequences)
{
    const int endOfText = m_tokenizer.vocabulary().specials().endOfText;
    const size_t vocabulary = size_t(m_decoder.vocabularySize());
    std::mt19937 random(m_options.seed + unsigned(std::lround(temperature * 1000.0)));
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<Hypothesis> hypotheses(static_cast<size_t>(sequences));
    std::vector<int> next(static_cast<size_t>(sequences));
    float noSpeechProbability = 0.0f;
    std::span<const float> logits = start(initial, sequences, noSpeechProbability);
    // At the first step every sequence reads the prompt's one row of logits.
    size_t rowStride = 0;
    const int steps = maxSteps(initial);
    for (int step = 0; step < steps; ++step) {
        for (size_t i = 0; i < hypotheses.size(); ++i) {
            Hypothesis& hypothesis = hypotheses[i];
            if (hypothesis.ended) {
                next[i] = endOfText;
                continue;
            }
            const std::span<const float> raw = logits.subspan(i * rowStride, vocabulary);
            const std::span<float> filtered(m_filtered.data(), vocabulary);
            std::copy(raw.begin(), raw.end(), filtered.begin());
            m_rules.apply(hypothesis.tokens, filtered);
            const double normalizer = whisperLogSumExp(filtered);
            int token = 0;
            if (temperature > 0.0) {
                const float peak = *std::max_element(filtered.begin(), filtered.end());
                double total = 0.0;
                for (size_t t = 0; t < vocabulary; ++t) {
                    m_weights[t] = float(std::exp((double(filtered[t]) - double(peak)) / temperature));
                    total += double(m_weights[t]);
                }
                double draw = uniform(random) * total;
                token = int(std::max_element(filtered.begin(), filtered.end()) - filtered.begin());
                for (size_t t = 0; t < vocabulary; ++t) {
                    draw -= double(m_weights[t]);
                    if (draw <= 0.0 && m_weights[t] > 0.0f) {
                        token = int(t);
                        break;
                    }
                }
            } else {
                token = int(std::max_element(filtered.begin(), filtered.end()) - filtered.begin());
            }
            hypothesis.sumLogProb += double(filtered[size_t(token)]) - normalizer;
            next[i] = token;
            if (token == endOfText) {
                hypothesis.ended = true;
                continue;
            }
            hypothesis.tokens.push_back(token);
            hypothesis.probabilities.push_back(
                token < endOfText ? float(std::exp(double(raw[size_t(token)]) - textLogNormalizer(raw))) : 0.0f);
        }
        const bool allEnded
            = std::all_of(hypotheses.begin(), hypotheses.end(), [](const Hypothesis& h) { return h.ended; });
        if (allEnded || step + 1 == steps)
            break;
        checkpoint();
        logits = m_decoder.append(next, 1, std::array {0});
        rowStride = vocabulary;
    }
    const auto best = std::max_element(hypotheses.begin(), hypotheses.end(),
        [](const Hypothesis& a, const Hypothesis& b) { return a.rankScore() < b.rankScore(); });
    return finished(*best, noSpeechProbability, temperature);
}

WhisperWindowDecode WhisperDecoding::beamWindow(std::span<const int> initial)
{
    struct Candidate
    {
        int parent = 0;
        int token = 0;
        double score = 0.0;
        float probability = 0.0f;
    };
    const int endOfText = m_tokenizer.vocabulary().specials().endOfText;
    const size_t vocabulary = size_t(m_decoder.vocabularySize());
    const int beamSize = std::min(m_options.beamSize, m_decoder.maxSequences());
    const size_t maxCandidates = size_t(std::max(1L, std::lround(double(beamSize) * m_options.patience)));
    // Each beam offers its best tokens, one more than the beam holds, so that an end of text among
    // them still leaves enough to go on.
    const size_t offered = std::min(vocabulary, size_t(beamSize) + 1);
    float noSpeechProbability = 0.0f;
    std::span<const float> logits = start(initial, beamSize, noSpeechProbability);
    size_t rowStride = 0;
    std::vector<Hypothesis> beams(static_cast<size_t>(beamSize));
    std::vector<Hypothesis> done;
    std::vector<Candidate> offers(size_t(beamSize) * offered);
    std::vector<Candidate> candidates;
    std::vector<Hypothesis> kept;
    std::vector<Hypothesis> endedNow;
    std::vector<int> parents;
    std::vector<int> next;
    // One beam's log-softmax after the rules, and its best tokens.
    const auto offer = [&](size_t b) {
        const std::span<const float> raw = logits.subspan(b * rowStride, vocabulary);
        const std::span<float> filtered(m_filtered.data() + b * vocabulary, vocabulary);
        std::copy(raw.begin(), raw.end(), filtered.begin());
        m_rules.apply(beams[b].tokens, filtered);
        const double normalizer = whisperLogSumExp(filtered);
        const double textNormalizer = textLogNormalizer(raw);
        // The best by logit, the lower token first among equals, in one pass.
        Candidate* best = offers.data() + b * offered;
        size_t count = 0;
        for (size_t token = 0; token < vocabulary; ++token) {
            const float logit = filtered[token];
            if (count == offered && !(logit > filtered[size_t(best[count - 1].token)]))
                continue;
            size_t place = std::min(count, offered - 1);
            while (place > 0 && logit > filtered[size_t(best[place - 1].token)]) {
                best[place] = best[place - 1];
                --place;
            }
            best[place].token = int(token);
            count = std::min(count + 1, offered);
        }
        for (size_t k = 0; k < offered; ++k) {
            Candidate& candidate = best[k];
            const size_t token = size_t(candidate.token);
            candidate.parent = int(b);
            candidate.score = beams[b].sumLogProb + double(filtered[token]) - normalizer;
            candidate.probability
                = candidate.token < endOfText ? float(std::exp(double(raw[token]) - textNormalizer)) : 0.0f;
        }
    };
    const int steps = maxSteps(initial);
    for (int step = 0; step < steps; ++step) {
        // At the first step every beam is the same one: only it offers.
        const size_t offering = rowStride == 0 ? 1 : beams.size();
        WhisperComputePool::run([&] {
            WhisperComputePool::parallelFor(std::int64_t(offering), 1, [&](std::int64_t first, std::int64_t last, int) {
                for (std::int64_t b = first; b < last; ++b)
                    offer(size_t(b));
            });
        });
        candidates.clear();
        for (size_t b = 0; b < offering; ++b) {
            for (size_t k = 0; k < offered; ++k) {
                const Candidate& candidate = offers[b * offered + k];
                // Sequences that are the same count once.
                const bool seen = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
                    return c.token == candidate.token && beams[size_t(c.parent)].tokens == beams[b].tokens;
                });
                if (!seen)
                    candidates.push_back(candidate);
            }
        }
        std::stable_sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
        kept.clear();
        endedNow.clear();
        parents.clear();
        next.clear();
        for (const Candidate& candidate : candidates) {
            Hypothesis hypothesis = beams[size_t(candidate.parent)];
            hypothesis.sumLogProb = candidate.score;
            if (candidate.token == endOfText) {
                endedNow.push_back(std::move(hypothesis));
                continue;
            }
            hypothesis.tokens.push_back(candidate.token);
            hypothesis.probabilities.push_back(candidate.probability);
            kept.push_back(std::move(hypothesis));
            parents.push_back(candidate.parent);
            next.push_back(candidate.token);
            if (int(kept.size()) == beamSize)
                break;
        }
        for (Hypothesis& hypothesis : endedNow) {
            if (done.size() >= maxCandidates)
                break;
            done.push_back(std::move(hypothesis));
        }
        if (done.size() >= maxCandidates || kept.empty())
            break;
        // The last step's tokens count as the others do: a window at its length limit ends on them.
        beams.swap(kept);
        if (step + 1 == steps)
            break;
        checkpoint();
        m_decoder.reorder(parents);
        logits = m_decoder.append(next, 1, std::array {0});
        rowStride = vocabulary;
    }
    // A window cut off at its length limit still offers its best unfinished beams.
    if (done.size() < size_t(beamSize)) {
        std::vector<Hypothesis> open = beams;
        std::stable_sort(open.begin(), open.end(),
            [](const Hypothesis& a, const Hypothesis& b) { return a.sumLogProb > b.sumLogProb; });
        for (Hypothesis& hypothesis : open) {
            if (done.size() >= size_t(beamSize))
                break;
            done.push_back(std::move(hypothesis));
        }
    }
    const auto best = std::max_element(done.begin(), done.end(),
        [](const Hypothesis& a, const Hypothesis& b) { return a.rankScore() < b.rankScore(); });
    return finished(*best, noSpeechProbability, 0.0);
}

void WhisperDecoding::checkpoint() const
{
    CurrentTask::checkCancellation();
    if (m_clock.uptime() > m_deadline)
        throw WhisperTimeLimitReached();
}

bool WhisperDecoding::isSilence(const WhisperWindowDecode& decode) const
{
    return decode.noSpeechProbability > m_options.noSpeechThreshold && decode.avgLogProb < m_options.logProbThreshold;
}

WhisperWindowDecode WhisperDecoding::decodeWithFallback(std::span<const int> initial)
{
    // When every temperature fails: the likeliest decode that does not repeat itself (of all of them if
    // each one does), not merely the last and most random one.
    std::optional<WhisperWindowDecode> best;
    bool bestRepeats = false;
    for (const double temperature : m_options.temperatures) {
        WhisperWindowDecode decode = decodeWindow(initial, temperature);
        const bool repeats = decode.compressionRatio > m_options.compressionRatioThreshold;
        if (isSilence(decode) || (!repeats && decode.avgLogProb >= m_options.logProbThreshold))
            return decode;
        if (!best || (bestRepeats && !repeats) || (repeats == bestRepeats && decode.avgLogProb > best->avgLogProb)) {
            best = std::move(decode);
            bestRepeats = repeats;
        }
    }
    if (!best)
        return {};
    // The last temperature tried decides whether the text primes the next window.
    best->temperature = m_options.temperatures.back();
    return *best;
}

int WhisperDecoding::encoderPositions(int count) const
{
    if (!m_options.reducedContext)
        return kWhisperWindowPositions;
    return std::min(kWhisperWindowPositions, (count + 1) / 2 + kWhisperReducedContextMargin);
}

bool WhisperDecoding::needsFullWindow(const WhisperWindowDecode& decode, std::span<const int> initial) const
{
    return decode.temperature > 0.0 || decode.compressionRatio > m_options.compressionRatioThreshold
        || int(decode.tokens.size()) >= maxSteps(initial) || isSilence(decode);
}

WhisperTranscript WhisperDecoding::transcribe(int frames,
    const std::function<void(int seek, int count, int positions)>& encodeWindow,
    std::span<const std::pair<int, int>> alignmentHeads, std::span<const int> previousText)
{
    WhisperTranscript transcript;
    std::vector<int> previous(previousText.begin(), previousText.end());
    const double limit = std::min(m_options.timeLimitCap,
        m_options.timeLimitBase + m_options.timeLimitPerSecond * double(frames) / kWhisperFramesPerSecond);
    m_deadline = m_clock.uptime() + limit;
    struct DeadlineReset
    {
        double& deadline;
        ~DeadlineReset() { deadline = std::numeric_limits<double>::infinity(); }
    } deadlineReset {m_deadline};
    int seek = 0;
    try {
        walkWindows(frames, encodeWindow, alignmentHeads, previous, seek, transcript);
    } catch (const WhisperTimeLimitReached&) {
        mlog(QStringLiteral(
            "⚠️ Whisper: the decode passed its time limit of %1 s at %2 s of %3 s of audio; the text "
            "before is kept")
                 .arg(limit, 0, 'f', 0)
                 .arg(double(seek) / kWhisperFramesPerSecond, 0, 'f', 1)
                 .arg(double(frames) / kWhisperFramesPerSecond, 0, 'f', 1));
    }
    return transcript;
}

void WhisperDecoding::walkWindows(int frames,
    const std::function<void(int seek, int count, int positions)>& encodeWindow,
    std::span<const std::pair<int, int>> alignmentHeads, std::vector<int>& previous, int& seek,
    WhisperTranscript& transcript)
{
    const WhisperVocabulary& vocabulary = m_tokenizer.vocabulary();
    const int timestampBegin = vocabulary.specials().timestampBegin;
    while (seek < frames) {
        checkpoint();
        const int count = std::min(kWhisperWindowFrames, frames - seek);
        const std::vector<int> initial = initialTokens(previous);
        const int positions = encoderPositions(count);
        encodeWindow(seek, count, positions);
        WhisperWindowDecode decode = decodeWithFallback(initial);
        if (positions < kWhisperWindowPositions && needsFullWindow(decode, initial)) {
            encodeWindow(seek, count, kWhisperWindowPositions);
            decode = decodeWithFallback(initial);
        }
        const bool silence = isSilence(decode);
        transcript.windows.push_back(WhisperWindowVerdict {decode.noSpeechProbability, decode.avgLogProb, silence, seek,
            count, count, decode.temperature, transcript.textTokens.size()});
        if (silence) {
            seek += count;
            continue;
        }
        const std::vector<int>& tokens = decode.tokens;
        // Where the window's last closed segment ends: the next window starts there, unless the
        // window ends on a lone timestamp (its speech ran to its end) or holds no segment pair.
        int advance = count;
        const bool endsOnLoneTimestamp
            = tokens.size() >= 2 && tokens.back() >= timestampBegin && tokens[tokens.size() - 2] < timestampBegin;
        int lastPairEnd = -1;
        for (size_t i = 1; i < tokens.size(); ++i) {
            if (tokens[i] >= timestampBegin && tokens[i - 1] >= timestampBegin)
                lastPairEnd = int(i);
        }
        if (lastPairEnd > 0 && !endsOnLoneTimestamp)
            advance = (tokens[size_t(lastPairEnd) - 1] - timestampBegin) * kWhisperFramesPerTimestamp;
        advance = std::clamp(advance, 1, count);
        // Text after the last closed segment is heard again in the next window.
        const size_t keptTokens = lastPairEnd > 0 && !endsOnLoneTimestamp ? size_t(lastPairEnd) : tokens.size();
        const std::span<const int> kept(tokens.data(), keptTokens);
        std::vector<float> probabilities;
        const std::vector<int> text = whisperTextOnly(kept, vocabulary, decode.probabilities, &probabilities);
        if (m_options.wordTimings && !text.empty() && !alignmentHeads.empty()) {
            std::vector<int> forced(m_startSequence);
            forced.push_back(vocabulary.specials().noTimestamps);
            forced.insert(forced.end(), text.begin(), text.end());
            forced.push_back(vocabulary.specials().endOfText);
            checkpoint();
            const WhisperAlignmentScores scores = m_decoder.align(forced, alignmentHeads);
            const double offset = double(seek) / kWhisperFramesPerSecond;
            std::vector<WhisperWord> words = WhisperWordAlignment::words(
                scores, int(m_startSequence.size()), text, probabilities, count, offset, m_tokenizer);
            // The last word may run on into the silence after it, but not far past its closing timestamp.
            const double closing = offset + double(advance) / kWhisperFramesPerSecond;
            if (!words.empty() && words.back().end > closing + kWhisperLastWordOverrun)
                words.back().end = std::max(words.back().start, closing);
            // A closing timestamp often lies well into the pause after the speech, or past the
            // start of the next words: the next window starts where the last word ends.
            if (!endsOnLoneTimestamp && !words.empty()) {
                const int wordEnd = int(std::lround(words.back().end * kWhisperFramesPerSecond)) - seek;
                if (wordEnd > 0)
                    advance = std::min(count, wordEnd);
            }
            std::move(words.begin(), words.end(), std::back_inserter(transcript.words));
        }
        transcript.textTokens.insert(transcript.textTokens.end(), text.begin(), text.end());
        transcript.probabilities.insert(transcript.probabilities.end(), probabilities.begin(), probabilities.end());
        if (decode.temperature > kWhisperPromptResetTemperature)
            previous.clear();
        else
            previous.insert(previous.end(), kept.begin(), kept.end());
        // The last window heard the rest and left no text open in it: a window over that little quiet
        // after the last word, primed with the text before, makes words up.
        const bool textLeftOpen = keptTokens + 1 < tokens.size();
        if (seek + count == frames && !textLeftOpen && count - advance < kWhisperShortestRestFrames)
            advance = count;
        transcript.windows.back().advance = advance;
        transcript.windows.back().textEnd = transcript.textTokens.size();
        seek += advance;
    }
}
