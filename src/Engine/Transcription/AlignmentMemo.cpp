/*
 * Looks a score up by its key and computes it only on a miss. The mutex guards the map and the hit
 * count but is not held while an alignment runs, so other threads can still look up scores.
 */
#include "Engine/Transcription/AlignmentMemo.h"

std::optional<float> AlignmentMemo::score(
    TermAcoustics& acoustics, std::span<const float> samples, double start, double end, const QString& words)
{
    const std::optional<AlignmentKey> key = acoustics.alignmentKey(samples.size(), start, end, words);
    // Without a key the score cannot be found again, so it is not kept.
    if (!key)
        return acoustics.alignmentScore(samples, start, end, words);
    {
        const std::lock_guard lock(m_mutex);
        const auto kept = m_scores.find(*key);
        if (kept != m_scores.end()) {
            ++m_hits;
            return kept->second;
        }
    }
    const std::optional<float> score = acoustics.alignmentScore(samples, start, end, words);
    const std::lock_guard lock(m_mutex);
    // Two threads may compute the same key at once; the first score stored stays.
    m_scores.try_emplace(*key, score);
    return score;
}

int AlignmentMemo::hits() const
{
    const std::lock_guard lock(m_mutex);
    return m_hits;
}

qsizetype AlignmentMemo::size() const
{
    const std::lock_guard lock(m_mutex);
    return qsizetype(m_scores.size());
}
