#pragma once

#include <QPoint>
#include <QtGlobal>

#include <optional>

// How the window manager stacks the application windows: which one is on top at a point.
class WindowStacking
{
public:
    struct Hit
    {
        // False when the stacking cannot be read: no display, or no window manager publishes it.
        bool known = false;
        // The topmost application window that shows the point; absent over the bare desktop.
        std::optional<quint64> window;
        // The process behind that window, when the window tells it.
        std::optional<qint64> pid;

        bool operator==(const Hit&) const = default;
    };

    virtual ~WindowStacking() = default;

    virtual bool isAvailable() const = 0;
    // The point is in the display's device pixels. Blocks for a few round trips to the display.
    virtual Hit topmostWindowAt(QPoint devicePoint) = 0;
};
