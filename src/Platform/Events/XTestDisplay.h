#pragma once

typedef struct _XDisplay Display;

// An Xlib connection of its own to $DISPLAY, for synthesizing input with XTest. Without a
// display, or on a server without XTest, it has no XTest and nothing may be sent.
class XTestDisplay
{
public:
    XTestDisplay();
    ~XTestDisplay();
    XTestDisplay(const XTestDisplay&) = delete;
    XTestDisplay& operator=(const XTestDisplay&) = delete;

    // Null without a display.
    Display* get() const { return m_display; }
    bool hasXTest() const { return m_hasXTest; }

private:
    Display* m_display = nullptr;
    bool m_hasXTest = false;
};
