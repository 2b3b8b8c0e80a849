#pragma once

#include <QString>
#include <QStringList>

// Word-level scoring of a transcript against what was really said. Both texts are normalized
// the same way first, so casing and punctuation never count as errors.
namespace EvalWER {

struct Score
{
    qint64 substitutions = 0;
    qint64 deletions = 0;
    qint64 insertions = 0;
    // Reference words after normalization.
    qint64 refWords = 0;

    qint64 errors() const { return substitutions + deletions + insertions; }
    bool operator==(const Score&) const = default;
};

// Lower-cased word tokens: runs of letters, numbers and apostrophes (the typographic one read as
// ASCII), each trimmed of apostrophes at both ends; everything else separates.
QStringList normalize(const QString& text);

// The edit counts of the alignment of the two normalized texts. Ties go to a diagonal move
// first, then a deletion, then an insertion.
Score score(const QString& reference, const QString& hypothesis);

} // namespace EvalWER
