#pragma once

#include <QPoint>

// Synthesized pointer input.
class PointerInjector
{
public:
    virtual ~PointerInjector() = default;

    virtual bool isAvailable() const = 0;
    // Moves the pointer to a point in the display's device pixels and clicks the left button
    // there. False when the events could not be sent.
    virtual bool click(QPoint devicePoint) = 0;
};
