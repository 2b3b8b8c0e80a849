/*
 * Finds the lowest start and highest end among the segments and now, rounds them outward to whole
 * hours, and never returns less than 360 to 1320.
 */
#include "UI/Day/DayCoverageWindow.h"

#include <algorithm>

DayCoverageWindow DayCoverageWindow::covering(const QList<Segment>& segments, std::optional<int> now)
{
    int earliest = 360;
    int latest = 1320;
    if (!segments.isEmpty()) {
        earliest = segments.first().start;
        latest = segments.first().start + segments.first().duration;
        for (const Segment& segment : segments) {
            earliest = std::min(earliest, segment.start);
            latest = std::max(latest, segment.start + segment.duration);
        }
    }
    if (now) {
        earliest = std::min(earliest, *now);
        latest = std::max(latest, *now);
    }
    // Division truncates toward zero, so negative minutes need the shift: −30 becomes −60.
    // Rounding up turns 1325 into 1380.
    const auto floorHour = [](int minute) { return (minute >= 0 ? minute / 60 : (minute - 59) / 60) * 60; };
    const auto ceilHour = [](int minute) { return ((minute + 59) / 60) * 60; };
    return {std::min(floorHour(earliest), 360), std::max(ceilHour(latest), 1320)};
}
