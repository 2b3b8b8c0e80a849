/*
 * Sends key events through XTest, translating stored key codes to keysyms and then to keycodes of
 * the server's current keymap. The public methods that talk to the server lock the mutex, and
 * send() relies on that. A chord first lifts the modifiers being held, so that they do not mix
 * with the requested ones, and presses them again afterwards.
 */
#include "Platform/Events/KeyInjectorX11.h"

#include "Platform/Events/KeyTable.h"

#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

bool KeyInjectorX11::isAvailable() const
{
    return m_display.hasXTest();
}

// Takes no lock: the callers hold the mutex, which is not recursive. Keycode 0 is what
// XKeysymToKeycode gives for a keysym that no key produces.
bool KeyInjectorX11::send(unsigned keycode, bool down)
{
    if (!m_display.hasXTest() || keycode == 0)
        return false;
    XTestFakeKeyEvent(m_display.get(), keycode, down ? True : False, CurrentTime);
    // Waits until the server has processed the event, so successive calls take effect in order.
    XSync(m_display.get(), False);
    return true;
}

bool KeyInjectorX11::postKeysym(quint32 keysym, bool down)
{
    std::lock_guard lock(m_mutex);
    if (!m_display.hasXTest())
        return false;
    return send(XKeysymToKeycode(m_display.get(), keysym), down);
}

bool KeyInjectorX11::postKey(qint64 keyCode, bool down)
{
    const auto sym = KeyTable::keysym(keyCode);
    // The lock is taken inside postKeysym(), so it must not be held here.
    return sym && postKeysym(*sym, down);
}

quint64 KeyInjectorX11::heldModifierFlags()
{
    std::lock_guard lock(m_mutex);
    Display* display = m_display.get();
    if (!display)
        return 0;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    quint64 flags = 0;
    for (unsigned code = 8; code < 256; ++code) {
        // The key map has one bit per keycode, and X keycodes start at 8: keycode 50 is byte 6,
        // bit 2.
        if (!(keys[code / 8] & (1 << (code % 8))))
            continue;
        if (const auto modifier
            = KeyTable::modifierKeyForKeysym(static_cast<quint32>(XkbKeycodeToKeysym(display, code, 0, 0))))
            flags |= modifier->flag;
    }
    return flags;
}

bool KeyInjectorX11::postChord(qint64 keyCode, quint64 flags)
{
    std::lock_guard lock(m_mutex);
    const auto sym = KeyTable::keysym(keyCode);
    if (!m_display.hasXTest() || !sym)
        return false;
    Display* display = m_display.get();
    const unsigned key = XKeysymToKeycode(display, *sym);
    // Checked before anything is sent, so a key missing from the keymap leaves the held modifiers
    // alone.
    if (key == 0)
        return false;

    // Modifier keys the user is still holding.
    char keys[32] = {};
    XQueryKeymap(display, keys);
    std::vector<unsigned> held;
    for (unsigned code = 8; code < 256; ++code) {
        if ((keys[code / 8] & (1 << (code % 8)))
            && KeyTable::modifierKeyForKeysym(static_cast<quint32>(XkbKeycodeToKeysym(display, code, 0, 0))))
            held.push_back(code);
    }
    std::vector<unsigned> modifiers;
    for (quint32 modifier : KeyTable::modifierKeysyms(flags))
        modifiers.push_back(XKeysymToKeycode(display, modifier));

    for (unsigned code : held)
        send(code, false);
    for (unsigned code : modifiers)
        send(code, true);
    send(key, true);
    send(key, false);
    // For control and shift (0x60000), Control_L and Shift_L go down in that order and come up as
    // Shift_L, then Control_L.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        send(*it, false);
    for (unsigned code : held)
        send(code, true);
    return true;
}
