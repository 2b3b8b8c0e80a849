#pragma once

#include <QString>

#include <map>
#include <vector>

// How closely spans of a transcript are spelled to each term of one rescorer, kept by the span's
// text, so that spans compared while the recording was made are not compared again after it.
// Used from one thread at a time.
class SpanSimilarityMemo
{
public:
    // The similarities of `span` by term place, NaN where not yet computed; `termCount` long.
    // Stays valid as long as the memo.
    std::vector<double>& similarities(const QString& span, size_t termCount);

private:
    std::map<QString, std::vector<double>> m_bySpan;
};
