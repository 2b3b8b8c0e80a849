#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Folds spoken amounts and digit strings before the normalization library sees a line:
// amounts built with "thousand", "lakh" or "crore" become grouped figures, and runs of spoken
// digits a digit string. Everything not folded is kept exactly as it was.
namespace SpokenNumberFolding {

QString foldMagnitudes(const QString& line);
QString foldDigitRuns(const QString& line);

// Number-word tables, shared with the normalizer's article guard.
bool isUnitWord(const QString& word);
bool isTensWord(const QString& word);

} // namespace SpokenNumberFolding
