#pragma once

#include "Eval/EvalWER.h"

#include <QString>

// Cells of the evaluation reports. Widths count characters as a user sees them.
namespace EvalTable {

// Padded on the right with spaces; a longer text is left whole.
QString padded(const QString& text, int width);
// Padded, or cut down to the width.
QString fitted(const QString& text, int width);
int width(const QString& text);

// One case's rate: errors over reference words; without reference words 1 when there are
// errors, else 0.
double caseRate(const EvalWER::Score& score);
// "12.5%".
QString percent(double rate);
// The normalized words joined with single spaces.
QString normalizedLine(const QString& text);

} // namespace EvalTable
