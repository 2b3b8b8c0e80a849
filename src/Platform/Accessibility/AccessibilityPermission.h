#pragma once

#include <functional>

// Whether the desktop lets this process watch and synthesize global keys and read other
// applications: an X display with XInput2 and XTest, and the desktop's accessibility setting
// (the AT-SPI bus's IsEnabled) switched on.
class AccessibilityPermission
{
public:
    virtual ~AccessibilityPermission() = default;

    virtual bool isTrusted() const = 0;
    // Switches the desktop's accessibility setting on; the change is announced through the
    // observer like any other. NOTE: the setting persists for the user's session.
    virtual void prompt() = 0;
    // Calls `handler` on the main thread whenever the accessibility bus announces a change of
    // its status; only the bus's owner is believed. Replaces an earlier handler.
    virtual void observeChanges(std::function<void()> handler) = 0;
};
