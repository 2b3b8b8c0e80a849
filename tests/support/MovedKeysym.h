/*
 * Rebinds one keysym for the lifetime of an object. The constructor finds the old and a free
 * keycode, saves the stretch of keymap between them and sends it back changed; the destructor
 * sends the saved one. Without either code the keymap stays untouched and isValid() is false.
 */
#pragma once

#include <algorithm>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

// Moves a keysym to a keycode the keymap leaves unused, in one keymap change (so clients see a
// single MappingNotify, never a map in which the keysym has no code), and puts the keymap back
// when destroyed.
class MovedKeysym
{
public:
    MovedKeysym(Display* display, KeySym sym)
        : m_display(display)
    {
        m_oldCode = XKeysymToKeycode(display, sym);
        int minCode = 0;
        int maxCode = 0;
        XDisplayKeycodes(display, &minCode, &maxCode);
        // Takes the highest code whose first group and level hold no symbol.
        for (int code = maxCode; code > minCode && m_newCode == 0; --code) {
            if (XkbKeycodeToKeysym(display, code, 0, 0) == NoSymbol)
                m_newCode = code;
        }
        if (m_oldCode == 0 || m_newCode == 0)
            return;
        // The range spans both codes so that one request changes both: from 38 to 250 it is 213
        // codes, each with m_perCode entries.
        m_first = std::min(m_oldCode, m_newCode);
        m_count = std::abs(m_newCode - m_oldCode) + 1;
        KeySym* current = XGetKeyboardMapping(display, KeyCode(m_first), m_count, &m_perCode);
        m_original.assign(current, current + m_count * m_perCode);
        XFree(current);

        std::vector<KeySym> moved = m_original;
        std::fill_n(moved.begin() + (m_oldCode - m_first) * m_perCode, m_perCode, NoSymbol);
        std::fill_n(moved.begin() + (m_newCode - m_first) * m_perCode, m_perCode, NoSymbol);
        moved[(m_newCode - m_first) * m_perCode] = sym;
        apply(moved);
    }

    ~MovedKeysym()
    {
        if (isValid())
            apply(m_original);
    }

    MovedKeysym(const MovedKeysym&) = delete;
    MovedKeysym& operator=(const MovedKeysym&) = delete;

    bool isValid() const { return !m_original.empty(); }
    int oldCode() const { return m_oldCode; }
    int newCode() const { return m_newCode; }

private:
    void apply(std::vector<KeySym> map)
    {
        XChangeKeyboardMapping(m_display, m_first, m_perCode, map.data(), m_count);
        // Waits until the server has processed the change.
        XSync(m_display, False);
    }

    // Not owned; it must stay open until the destructor has run.
    Display* m_display;
    int m_oldCode = 0;
    int m_newCode = 0;
    int m_first = 0;
    int m_count = 0;
    int m_perCode = 0;
    std::vector<KeySym> m_original;
};
