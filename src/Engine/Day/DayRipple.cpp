/*
 * Walks the slots in start order and carries a shrinking push from one to the next until free time
 * has used it up.
 */
#include "Engine/Day/DayRipple.h"

#include <algorithm>
#include <vector>

namespace DayRipple {

QMap<int, int> push(const QList<Slot>& slots, int after, int by, int latestStart)
{
    QMap<int, int> moves;
    if (by < 1)
        return moves;
    std::vector<int> order;
    for (int i = 0; i < int(slots.size()); ++i) {
        if (slots[i].start >= after)
            order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return slots[a].start < slots[b].start; });
    int remaining = by;
    for (const int i : order) {
        const Slot& slot = slots[i];
        // With after 600 and by 30, a slot at 610 lasting 20 uses a gap of 10 and moves to 630. A
        // slot at 640 uses another 10 and moves to 650.
        remaining -= qMax(0, slot.start - after);
        after = qMax(after, slot.start + slot.duration);
        if (remaining <= 0)
            break;
        if (slot.movable) {
            const int moved = qMin(slot.start + remaining, latestStart);
            if (moved != slot.start)
                moves.insert(i, moved);
        }
    }
    return moves;
}

} // namespace DayRipple
