#pragma once

#include <vector>

#include <X11/Xlib.h>

// Gives the key that produces one keysym another keysym instead, in one keymap change, and puts
// the key back when destroyed: e.g. Right Alt becomes AltGr (ISO_Level3_Shift).
class ReplacedKeysym
{
public:
    ReplacedKeysym(Display* display, KeySym from, KeySym to)
        : m_display(display)
        , m_code(XKeysymToKeycode(display, from))
    {
        if (m_code == 0)
            return;
        KeySym* current = XGetKeyboardMapping(display, KeyCode(m_code), 1, &m_perCode);
        m_original.assign(current, current + m_perCode);
        XFree(current);
        std::vector<KeySym> replaced(m_perCode, NoSymbol);
        replaced[0] = to;
        apply(replaced);
    }

    ~ReplacedKeysym()
    {
        if (isValid())
            apply(m_original);
    }

    ReplacedKeysym(const ReplacedKeysym&) = delete;
    ReplacedKeysym& operator=(const ReplacedKeysym&) = delete;

    bool isValid() const { return !m_original.empty(); }
    int code() const { return m_code; }

private:
    void apply(std::vector<KeySym> map)
    {
        XChangeKeyboardMapping(m_display, m_code, m_perCode, map.data(), 1);
        XSync(m_display, False);
    }

    Display* m_display;
    int m_code = 0;
    int m_perCode = 0;
    std::vector<KeySym> m_original;
};
