#pragma once

#include <QList>

#include <optional>

// The stretch of the day the coverage gutter shows: at least 06:00 to 22:00, widened to whole
// hours around every booked stretch and the current minute. Minutes are logical minutes.
struct DayCoverageWindow
{
    struct Segment
    {
        int start = 0;
        int duration = 0;
        bool overlapping = false;

        bool operator==(const Segment&) const = default;
    };

    int start = 360;
    int end = 1320;

    bool operator==(const DayCoverageWindow&) const = default;

    static DayCoverageWindow covering(const QList<Segment>& segments, std::optional<int> now);
};
