#pragma once

#include <QList>
#include <QMap>

// Pushes later blocks forward when a block grows, absorbing the push in free time first.
namespace DayRipple {

struct Slot
{
    // Logical minutes.
    int start = 0;
    int duration = 0;
    bool movable = true;

    bool operator==(const Slot&) const = default;
};

// Slot index to new start, for the slots that move. Slots starting before `after` never move;
// fixed slots stay but the push goes on past them; nothing moves past `latestStart`.
QMap<int, int> push(const QList<Slot>& slots, int after, int by, int latestStart);

} // namespace DayRipple
