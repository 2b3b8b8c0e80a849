/*
 * Searches a keymap key by key for the lowest keycode that gives a keysym, and turns modifier
 * flags into keycodes through that same search.
 */
#include "Platform/Events/XkbKeycodes.h"

#include "Platform/Events/KeyTable.h"

namespace XkbKeycodes {

xkb_keycode_t forKeysym(xkb_keymap* keymap, xkb_keysym_t keysym)
{
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
        for (int i = 0; i < count; ++i) {
            if (syms[i] == keysym)
                return code;
        }
    }
    return 0;
}

std::vector<xkb_keycode_t> modifiers(xkb_keymap* keymap, quint64 flags)
{
    std::vector<xkb_keycode_t> codes;
    for (quint32 modifier : KeyTable::modifierKeysyms(flags)) {
        // A modifier that the keymap lacks is left out, so the list can be shorter than the flags
        // suggest.
        if (const xkb_keycode_t code = forKeysym(keymap, modifier))
            codes.push_back(code);
    }
    return codes;
}

} // namespace XkbKeycodes
