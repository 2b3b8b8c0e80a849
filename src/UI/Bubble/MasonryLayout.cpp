/*
 * Assigns items greedily, in order, by tracking each column's running height.
 */
#include "UI/Bubble/MasonryLayout.h"

#include <algorithm>

namespace MasonryLayout {

QList<QList<int>> masonryColumns(const QList<double>& heights, int columns, double gap)
{
    const int count = std::max(columns, 1);
    QList<QList<int>> placed(count);
    QList<double> running(count, 0.0);
    for (int item = 0; item < heights.size(); ++item) {
        int best = 0;
        for (int column = 1; column < count; ++column) {
            // Two columns, gap 10, heights 100, 40, 50: the first goes to column 0 (110), the
            // others to column 1 (50, then 110); the tie sends a fourth to column 0.
            if (running.at(column) < running.at(best) - 0.5)
                best = column;
        }
        placed[best].append(item);
        running[best] += heights.at(item) + gap;
    }
    return placed;
}

} // namespace MasonryLayout
