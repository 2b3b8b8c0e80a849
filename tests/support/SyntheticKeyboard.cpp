/*
 * Sends fake key events through XTest; key translates its keysym to a key code and leaves the
 * sending to keycode.
 */
#include "support/SyntheticKeyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

void SyntheticKeyboard::key(unsigned long keysym, bool down)
{
    keycode(XKeysymToKeycode(m_display.get(), keysym), down);
}

void SyntheticKeyboard::keycode(int code, bool down)
{
    XTestFakeKeyEvent(m_display.get(), code, down, CurrentTime);
    XSync(m_display.get(), False);
}
