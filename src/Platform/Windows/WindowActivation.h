#pragma once

#include <QtGlobal>

#include <optional>

// Which top-level window the window manager keeps active, and asking it to activate another.
class WindowActivation
{
public:
    virtual ~WindowActivation() = default;

    virtual bool isAvailable() const = 0;
    // The active window's id; absent when none is active.
    virtual std::optional<quint64> activeWindow() = 0;
    // Asks the window manager to activate the window (as a pager would, so that focus-stealing
    // prevention lets it through). False when the request could not be sent.
    virtual bool activate(quint64 window) = 0;
};
