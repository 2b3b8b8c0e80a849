/*
 * Turns stored key codes into key events on a virtual Wayland keyboard, using a keymap that is
 * compiled here and uploaded to the compositor. The constructor connects, creates the keyboard,
 * uploads the keymap and waits for the compositor; if a step fails, the reason is kept in the
 * connection's failure text. Posting looks up a keysym, finds its keycode in that same keymap,
 * sends the events and waits for a roundtrip. The public methods take one mutex, because they
 * share the connection and its XKB state.
 */
#include "Platform/Events/KeyInjectorVirtualKeyboard.h"

#include "Platform/Events/KeyTable.h"
#include "Platform/Events/XkbKeycodes.h"
#include "Platform/WaylandProtocols/WaylandConnection.h"

#include <chrono>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>
#include <virtual-keyboard-unstable-v1-client-protocol.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// Monotonic timestamp for key events; only differences between values matter, since 32 bits of
// milliseconds wrap after about 49.7 days.
uint32_t milliseconds()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

// Owns the protocol objects and the XKB objects. Member order matters: wayland is built first
// because manager and failure are initialized from it, and it is destroyed last, after the
// destructor body has used it to destroy the proxies.
struct KeyInjectorVirtualKeyboard::Connection
{
    WaylandConnection wayland;
    zwp_virtual_keyboard_manager_v1* manager = static_cast<zwp_virtual_keyboard_manager_v1*>(wayland.global());
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    QString failure = wayland.failure();

    explicit Connection(const QString& displayName)
        : wayland(displayName, zwp_virtual_keyboard_manager_v1_interface, 1,
            QStringLiteral("the compositor offers no virtual keyboard (zwp_virtual_keyboard_v1)"))
    {
    }

    ~Connection()
    {
        if (keyboard)
            zwp_virtual_keyboard_v1_destroy(keyboard);
        if (manager)
            zwp_virtual_keyboard_manager_v1_destroy(manager);
        if (state)
            xkb_state_unref(state);
        if (keymap)
            xkb_keymap_unref(keymap);
        if (context)
            xkb_context_unref(context);
    }

    // The keyboard pointer stays null until setup reaches its creation and is reset when the
    // keymap fails, so true also implies that keymap and state exist once the constructor is done.
    bool alive() const { return keyboard && wayland.alive(); }

    // Uploads the keymap the desktop's XKB defaults name (XKB_DEFAULT_LAYOUT and kin).
    bool uploadKeymap()
    {
        context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        keymap = context ? xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
        // An early return leaves what was already created in the members, where the destructor
        // releases it.
        if (!keymap)
            return false;
        state = xkb_state_new(keymap);
        char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (!text || !state) {
            free(text);
            return false;
        }
        // The terminating NUL is counted in the size, as the keymap text is shared as a C string.
        const size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("mirvane-keymap", MFD_CLOEXEC);
        bool written = fd >= 0 && ftruncate(fd, off_t(size)) == 0;
        // write() may take only part of the text, so the loop resumes at the offset reached.
        for (size_t done = 0; written && done < size;) {
            const ssize_t n = write(fd, text + done, size - done);
            written = n > 0;
            done += written ? size_t(n) : 0;
        }
        free(text);
        if (written)
            zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
        // libwayland duplicates the descriptor when it queues the request, so this copy can be
        // closed before the flush.
        if (fd >= 0)
            close(fd);
        return written;
    }

    // Sends one key change, then the modifiers that result from it. The caller holds the mutex and
    // has checked alive().
    void send(xkb_keycode_t code, bool down)
    {
        // The protocol carries evdev codes, while XKB keycodes lie a fixed offset higher.
        zwp_virtual_keyboard_v1_key(keyboard, milliseconds(), code - XkbKeycodes::evdevOffset,
            down ? XkbKeycodes::keyPressed : XkbKeycodes::keyReleased);
        // The local state must be updated before it is serialized: after Shift goes down, the
        // depressed mask includes Shift, and the compositor applies it to the next key.
        xkb_state_update_key(state, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(keyboard, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
    }

    // Waits until the compositor has taken every key sent.
    bool flush() { return wayland.roundtrip(); }
};

KeyInjectorVirtualKeyboard::KeyInjectorVirtualKeyboard(const QString& displayName)
    : m_connection(std::make_unique<Connection>(displayName))
{
    Connection& c = *m_connection;
    if (!c.failure.isEmpty())
        return;
    // Reached only without a connection failure.
    c.keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(c.manager, c.wayland.seat());
    if (!c.uploadKeymap()) {
        c.failure = QStringLiteral("no keyboard layout could be compiled for the virtual keyboard");
        zwp_virtual_keyboard_v1_destroy(c.keyboard);
        c.keyboard = nullptr;
        return;
    }
    // The requests so far were only queued; the roundtrip makes a refusal show up here instead of
    // at the first key.
    if (!c.flush() || !c.alive())
        c.failure = QStringLiteral("the compositor refused the virtual keyboard");
}

KeyInjectorVirtualKeyboard::~KeyInjectorVirtualKeyboard() = default;

bool KeyInjectorVirtualKeyboard::isAvailable() const
{
    std::lock_guard lock(m_mutex);
    return m_connection->failure.isEmpty() && m_connection->alive();
}

QString KeyInjectorVirtualKeyboard::failure() const
{
    std::lock_guard lock(m_mutex);
    // A recorded setup failure takes precedence; with a live connection the text returned is
    // empty.
    if (!m_connection->failure.isEmpty() || m_connection->alive())
        return m_connection->failure;
    return QStringLiteral("the connection to the compositor was lost");
}

bool KeyInjectorVirtualKeyboard::postKey(qint64 keyCode, bool down)
{
    std::lock_guard lock(m_mutex);
    Connection& c = *m_connection;
    const auto sym = KeyTable::keysym(keyCode);
    // alive() is tested first, so the keymap is not touched after a failed setup; 0 stands for no
    // usable key.
    const xkb_keycode_t code = c.alive() && sym ? XkbKeycodes::forKeysym(c.keymap, *sym) : 0;
    if (code == 0)
        return false;
    c.send(code, down);
    return c.flush();
}

bool KeyInjectorVirtualKeyboard::postChord(qint64 keyCode, quint64 flags)
{
    std::lock_guard lock(m_mutex);
    Connection& c = *m_connection;
    const auto sym = KeyTable::keysym(keyCode);
    const xkb_keycode_t key = c.alive() && sym ? XkbKeycodes::forKeysym(c.keymap, *sym) : 0;
    if (key == 0)
        return false;
    const std::vector<xkb_keycode_t> modifiers = XkbKeycodes::modifiers(c.keymap, flags);
    for (xkb_keycode_t code : modifiers)
        c.send(code, true);
    c.send(key, true);
    c.send(key, false);
    // Released in reverse, so the modifier pressed first is the last one let go and the key is up
    // before any of them.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        c.send(*it, false);
    return c.flush();
}
