/*
 * Masks one sequence's logits in place before a token is chosen. The suppression lists apply
 * first, and without timestamps nothing else does. With timestamps, the pairing, ordering and
 * first-step rules follow, and the weighing of timestamps against text comes last, because it must
 * count only tokens still allowed. No state is kept between calls: everything about the sequence
 * comes from `sampled`.
 */
#include "Platform/Speech/Whisper/WhisperLogitRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kWhisperForbiddenLogit = -std::numeric_limits<float>::infinity();

// The range is half-open, and its ends are clamped so that an empty, reversed or out-of-range one
// forbids nothing outside the logits.
void forbidRange(std::span<float> logits, int from, int to)
{
    from = std::clamp(from, 0, int(logits.size()));
    to = std::clamp(to, from, int(logits.size()));
    std::fill(logits.begin() + from, logits.begin() + to, kWhisperForbiddenLogit);
}

void forbidTokens(std::span<float> logits, const std::vector<int>& tokens)
{
    for (const int token : tokens) {
        if (token >= 0 && token < int(logits.size()))
            logits[size_t(token)] = kWhisperForbiddenLogit;
    }
}

// log Σ exp over the range, of log-probabilities already normalized by `logNormalizer`.
double logSumExpOfRange(std::span<const float> logits, int from, int to, double logNormalizer)
{
    double peak = -std::numeric_limits<double>::infinity();
    for (int i = from; i < to; ++i)
        peak = std::max(peak, double(logits[size_t(i)]));
    // With nothing left in the range the peak is −∞, and subtracting it from itself below would
    // give NaN.
    if (!std::isfinite(peak))
        return peak;
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += std::exp(double(logits[size_t(i)]) - peak);
    return peak + std::log(sum) - logNormalizer;
}

} // namespace

WhisperLogitRules::WhisperLogitRules(const WhisperSpecialTokens& specials, Settings settings)
    : m_specials(specials)
    , m_settings(std::move(settings))
{
}

void WhisperLogitRules::apply(std::span<const int> sampled, std::span<float> logits) const
{
    const int timestampBegin = m_specials.timestampBegin;
    const int size = int(logits.size());
    if (sampled.empty())
        forbidTokens(logits, m_settings.suppressAtBegin);
    forbidTokens(logits, m_settings.suppress);
    if (!m_settings.timestamps)
        return;

    logits[size_t(m_specials.noTimestamps)] = kWhisperForbiddenLogit;

    const bool lastWasTimestamp = !sampled.empty() && sampled.back() >= timestampBegin;
    // A lone first timestamp opens a segment: text must follow it.
    const bool penultimateWasTimestamp = sampled.size() < 2 || sampled[sampled.size() - 2] >= timestampBegin;
    // After text and then a timestamp, only end of text and the ids above it stay open; after two
    // timestamps, or a lone first one, text must follow.
    if (lastWasTimestamp) {
        if (penultimateWasTimestamp)
            forbidRange(logits, timestampBegin, size);
        else
            forbidRange(logits, 0, m_specials.endOfText);
    }

    const auto lastTimestamp
        = std::find_if(sampled.rbegin(), sampled.rend(), [&](int token) { return token >= timestampBegin; });
    if (lastTimestamp != sampled.rend()) {
        // Time never runs backwards, and a segment has a nonzero length: only the timestamp
        // opening the next segment may repeat the one that closed the last.
        const bool closesSegment = lastWasTimestamp && !penultimateWasTimestamp;
        // If timestamps begin at 100 and the last was 107, 107 stays allowed right after it closes
        // a segment; otherwise the earliest is 108.
        forbidRange(logits, timestampBegin, closesSegment ? *lastTimestamp : *lastTimestamp + 1);
    }

    if (sampled.empty()) {
        forbidRange(logits, 0, timestampBegin);
        forbidRange(logits, timestampBegin + m_settings.maxInitialTimestampIndex + 1, size);
    }

    // Both sides are log-probabilities less the same normalizer, which cancels.
    const double timestampLogProb = logSumExpOfRange(logits, timestampBegin, size, 0.0);
    double maxTextLogProb = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < timestampBegin; ++i)
        maxTextLogProb = std::max(maxTextLogProb, double(logits[size_t(i)]));
    // Three timestamps at probability 0.2 each total 0.6 and beat a best text token at 0.4, though
    // that token would win singly.
    if (timestampLogProb > maxTextLogProb)
        forbidRange(logits, 0, timestampBegin);
}
