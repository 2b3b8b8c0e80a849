#pragma once

#include <QString>

// Which texts the self-correction merge sends to its model: a spoken correction marker, or a
// following sentence that restates a different weekday or time about the same thing.
namespace MergeGate {

// A whole-word match of any of the sixteen correction markers, ignoring letter case.
bool containsMarker(const QString& text);
bool containsRestatedCorrection(const QString& text);
// For a trimmed, non-empty text: a marker, or else a restatement.
bool passes(const QString& text);

} // namespace MergeGate
