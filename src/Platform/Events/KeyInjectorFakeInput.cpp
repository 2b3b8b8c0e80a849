/*
 * Presses keys on KWin by sending key codes over a Wayland connection, looked up in the keymap
 * that the compositor sent. The constructor connects, checks the version, says who it is and reads
 * the keymap, stopping at the first failure and keeping its text. postKey() and postChord() turn
 * the stored key into a keysym and that into a keycode, queue the presses and flush. The flush may
 * also replace the keymap, so one mutex covers the lookup, the sending and the flush.
 */
#include "Platform/Events/KeyInjectorFakeInput.h"

#include "Platform/Events/KeyTable.h"
#include "Platform/Events/XkbKeycodes.h"
#include "Platform/WaylandProtocols/WaylandConnection.h"

#include <QByteArray>

#include <fake-input-client-protocol.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// The first version with keyboard keys.
constexpr uint32_t fakeInputKeysVersion = 4;

} // namespace

struct KeyInjectorFakeInput::Connection
{
    // Has to stay the first member: fakeInput and failure are initialized from it, and it is
    // destroyed after them.
    WaylandConnection wayland;
    org_kde_kwin_fake_input* fakeInput = static_cast<org_kde_kwin_fake_input*>(wayland.global());
    wl_keyboard* keyboard = nullptr;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = nullptr;
    QString failure = wayland.failure();

    explicit Connection(const QString& displayName)
        : wayland(displayName, org_kde_kwin_fake_input_interface, fakeInputKeysVersion,
            QStringLiteral("KWin offers no fake input to this program (org_kde_kwin_fake_input), which it grants "
                           "to the executable that a desktop entry's Exec names when the entry lists it in "
                           "X-KDE-Wayland-Interfaces"))
    {
    }

    ~Connection()
    {
        // The proxies are destroyed here, while the connection they belong to still exists; the
        // members go only after this body.
        if (keyboard)
            wl_keyboard_destroy(keyboard);
        if (fakeInput)
            org_kde_kwin_fake_input_destroy(fakeInput);
        if (keymap)
            xkb_keymap_unref(keymap);
        if (context)
            xkb_context_unref(context);
    }

    bool alive() const { return fakeInput && keymap && wayland.alive(); }

    // The keymap KWin reads the keys with, which its keyboards are told (it changes with the
    // user's layout); the desktop's XKB defaults where the seat has no keyboard to tell.
    void readKeymap()
    {
        // Static because libwayland keeps the pointer to a listener rather than a copy.
        static const wl_seat_listener seatListener = {&Connection::capabilities, [](void*, wl_seat*, const char*) {}};
        wl_seat_add_listener(wayland.seat(), &seatListener, this);
        // Two round trips are needed: the first brings the seat's capabilities, whose handler asks
        // for the keyboard, and the second brings the keymap sent in answer.
        wayland.roundtrip();
        if (keyboard)
            wayland.roundtrip();
        if (!keymap && context)
            keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }

    static void capabilities(void* data, wl_seat* seat, uint32_t caps)
    {
        auto* c = static_cast<Connection*>(data);
        // Capabilities can be announced again, so a keyboard already bound is kept.
        if (c->keyboard || !(caps & WL_SEAT_CAPABILITY_KEYBOARD))
            return;
        static const wl_keyboard_listener keyboardListener
            = {&Connection::keymapSent, [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
                [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
                [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {},
                [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
                [](void*, wl_keyboard*, int32_t, int32_t) {}};
        c->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(c->keyboard, &keyboardListener, c);
    }

    static void keymapSent(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
    {
        auto* c = static_cast<Connection*>(data);
        void* mapped = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0
            ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)
            : MAP_FAILED;
        // The descriptor is this client's to close, whatever its format; a mapping stays valid
        // without it.
        close(fd);
        if (mapped == MAP_FAILED || !c->context)
            return;
        // The text ends with a NUL, which a copy makes certain.
        const QByteArray text(
            static_cast<const char*>(mapped), qsizetype(qstrnlen(static_cast<const char*>(mapped), size)));
        munmap(mapped, size);
        // The old keymap is released only once the new one has compiled, so a text that fails to
        // compile leaves the last good one in use.
        if (xkb_keymap* compiled = xkb_keymap_new_from_string(
                c->context, text.constData(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
            if (c->keymap)
                xkb_keymap_unref(c->keymap);
            c->keymap = compiled;
        }
    }

    void send(xkb_keycode_t code, bool down)
    {
        // XKB keycodes lie a fixed offset above the kernel's, which the protocol expects: the A
        // key is 38 in XKB and 30 here.
        org_kde_kwin_fake_input_keyboard_key(
            fakeInput, code - XkbKeycodes::evdevOffset, down ? XkbKeycodes::keyPressed : XkbKeycodes::keyReleased);
    }

    // Sends what is queued and reads a new keymap if KWin sent one.
    bool flush() { return wayland.roundtrip() && wayland.alive(); }
};

KeyInjectorFakeInput::KeyInjectorFakeInput(const QString& application, const QString& displayName)
    : m_connection(std::make_unique<Connection>(displayName))
{
    Connection& c = *m_connection;
    if (!c.failure.isEmpty())
        return;
    // Sending a request that the bound version lacks is a protocol error, which ends the
    // connection, so this comes before any key.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(c.fakeInput)) < fakeInputKeysVersion) {
        c.failure = QStringLiteral("KWin's fake input is too old to press keys");
        return;
    }
    // KWin takes no key from a device that has not said who it is.
    org_kde_kwin_fake_input_authenticate(
        c.fakeInput, application.toUtf8().constData(), "types the paste keys of the dictated text");
    c.readKeymap();
    // Requests have no reply of their own, so the round trip in flush() is what shows whether KWin
    // dropped the connection over them.
    if (!c.keymap)
        c.failure = QStringLiteral("no keyboard layout could be read or compiled for KWin's fake input");
    else if (!c.flush())
        c.failure = QStringLiteral("KWin refused fake input");
}

KeyInjectorFakeInput::~KeyInjectorFakeInput() = default;

bool KeyInjectorFakeInput::isAvailable() const
{
    std::lock_guard lock(m_mutex);
    return m_connection->failure.isEmpty() && m_connection->alive();
}

QString KeyInjectorFakeInput::failure() const
{
    std::lock_guard lock(m_mutex);
    // The stored text covers setup only. A connection lost later leaves it empty, and gets its
    // text below.
    if (!m_connection->failure.isEmpty() || m_connection->alive())
        return m_connection->failure;
    return QStringLiteral("the connection to KWin was lost");
}

bool KeyInjectorFakeInput::postKey(qint64 keyCode, bool down)
{
    std::lock_guard lock(m_mutex);
    Connection& c = *m_connection;
    const auto sym = KeyTable::keysym(keyCode);
    // The keymap is looked at only after alive() has found one; 0 stands for no such key,
    // whichever condition failed.
    const xkb_keycode_t code = c.failure.isEmpty() && c.alive() && sym ? XkbKeycodes::forKeysym(c.keymap, *sym) : 0;
    if (code == 0)
        return false;
    c.send(code, down);
    return c.flush();
}

bool KeyInjectorFakeInput::postChord(qint64 keyCode, quint64 flags)
{
    std::lock_guard lock(m_mutex);
    Connection& c = *m_connection;
    const auto sym = KeyTable::keysym(keyCode);
    const xkb_keycode_t key = c.failure.isEmpty() && c.alive() && sym ? XkbKeycodes::forKeysym(c.keymap, *sym) : 0;
    // Checked before any modifier goes down, so a key missing from the layout leaves nothing
    // pressed.
    if (key == 0)
        return false;
    const std::vector<xkb_keycode_t> modifiers = XkbKeycodes::modifiers(c.keymap, flags);
    for (xkb_keycode_t code : modifiers)
        c.send(code, true);
    c.send(key, true);
    c.send(key, false);
    // Released in reverse, so the chord closes as it opened: with modifiers A and B the order is
    // A, B, key down, key up, B, A.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        c.send(*it, false);
    return c.flush();
}
