/*
 * Keeps one row of similarities for each span text, grown with NaN and never shortened.
 */
#include "Engine/Transcription/SpanSimilarityMemo.h"

#include <limits>

std::vector<double>& SpanSimilarityMemo::similarities(const QString& span, size_t termCount)
{
    std::vector<double>& kept = m_bySpan[span];
    if (kept.size() < termCount)
        kept.resize(termCount, std::numeric_limits<double>::quiet_NaN());
    return kept;
}
