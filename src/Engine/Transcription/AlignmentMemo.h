#pragma once

#include "Platform/Speech/TermAcoustics.h"

#include <map>
#include <mutex>
#include <optional>
#include <span>

// The alignment scores of one recording by their keys, so that an alignment made while the
// recording was still arriving answers the same call made over the whole of it. Thread-safe.
class AlignmentMemo
{
public:
    // What `acoustics.alignmentScore(samples, start, end, words)` gives: the kept score when
    // there is one for its key, otherwise the score computed now and kept. Throws
    // SpeechEngineError.
    std::optional<float> score(
        TermAcoustics& acoustics, std::span<const float> samples, double start, double end, const QString& words);

    // How many calls a kept score answered.
    int hits() const;
    qsizetype size() const;

private:
    mutable std::mutex m_mutex;
    std::map<AlignmentKey, std::optional<float>> m_scores;
    int m_hits = 0;
};
