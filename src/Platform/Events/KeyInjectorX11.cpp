#include "Platform/Events/KeyInjectorX11.h"

#include "Platform/Events/KeyTable.h"

#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

KeyInjectorX11::KeyInjectorX11()
    : m_display(XOpenDisplay(nullptr))
{
    if (m_display) {
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        m_hasXTest = XTestQueryExtension(m_display, &event, &error, &major, &minor);
    }
}

KeyInjectorX11::~KeyInjectorX11()
{
    if (m_display)
        XCloseDisplay(m_display);
}

bool KeyInjectorX11::isAvailable() const
{
    return m_hasXTest;
}

bool KeyInjectorX11::send(unsigned keycode, bool down)
{
    if (!m_hasXTest || keycode == 0)
        return false;
    XTestFakeKeyEvent(m_display, keycode, down ? True : False, CurrentTime);
    XSync(m_display, False);
    return true;
}

bool KeyInjectorX11::postKeysym(quint32 keysym, bool down)
{
    std::lock_guard lock(m_mutex);
    if (!m_hasXTest)
        return false;
    return send(XKeysymToKeycode(m_display, keysym), down);
}

bool KeyInjectorX11::postKey(qint64 keyCode, bool down)
{
    const auto sym = KeyTable::keysym(keyCode);
    return sym && postKeysym(*sym, down);
}

quint64 KeyInjectorX11::heldModifierFlags()
{
    std::lock_guard lock(m_mutex);
    if (!m_display)
        return 0;
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    quint64 flags = 0;
    for (unsigned code = 8; code < 256; ++code) {
        if (!(keys[code / 8] & (1 << (code % 8))))
            continue;
        if (const auto modifier
            = KeyTable::modifierKeyForKeysym(static_cast<quint32>(XkbKeycodeToKeysym(m_display, code, 0, 0))))
            flags |= modifier->flag;
    }
    return flags;
}

bool KeyInjectorX11::postChord(qint64 keyCode, quint64 flags)
{
    std::lock_guard lock(m_mutex);
    const auto sym = KeyTable::keysym(keyCode);
    if (!m_hasXTest || !sym)
        return false;
    const unsigned key = XKeysymToKeycode(m_display, *sym);
    if (key == 0)
        return false;

    // Modifier keys the user is still holding.
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    std::vector<unsigned> held;
    for (unsigned code = 8; code < 256; ++code) {
        if ((keys[code / 8] & (1 << (code % 8)))
            && KeyTable::modifierKeyForKeysym(static_cast<quint32>(XkbKeycodeToKeysym(m_display, code, 0, 0))))
            held.push_back(code);
    }
    std::vector<unsigned> modifiers;
    for (quint32 modifier : KeyTable::modifierKeysyms(flags))
        modifiers.push_back(XKeysymToKeycode(m_display, modifier));

    for (unsigned code : held)
        send(code, false);
    for (unsigned code : modifiers)
        send(code, true);
    send(key, true);
    send(key, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        send(*it, false);
    for (unsigned code : held)
        send(code, true);
    return true;
}
