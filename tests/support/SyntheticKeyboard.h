#pragma once

#include "Platform/Events/XTestDisplay.h"

// Presses and releases keys on the X server through XTest, as a keyboard would, on a connection
// of its own; each call waits until the server has it.
class SyntheticKeyboard
{
public:
    bool isAvailable() const { return m_display.hasXTest(); }
    Display* display() const { return m_display.get(); }

    // The key that produces `keysym` in the current layout.
    void key(unsigned long keysym, bool down);
    void keycode(int code, bool down);

private:
    XTestDisplay m_display;
};
