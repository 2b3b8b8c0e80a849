#pragma once

#include <QList>

namespace MasonryLayout {

// Which column each item goes into: every item to the shortest column so far, where a later
// column wins only when it is more than half a point shorter. max(columns, 1) lists of indices.
QList<QList<int>> masonryColumns(const QList<double>& heights, int columns, double gap);

} // namespace MasonryLayout
