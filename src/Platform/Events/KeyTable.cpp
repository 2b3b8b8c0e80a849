/*
 * Translates in both directions between stored key codes and keysyms, and between modifier keys
 * and flag bits. Two constant tables hold the data, one for keys and one for modifiers, and
 * lookups scan them from the start, so the first match wins. The functions keep no state and may
 * be called from several threads at once. A modifier key appears in both tables, and its code and
 * keysym must agree in them.
 */
#include "Platform/Events/KeyTable.h"

#include <utility>

#include <xkbcommon/xkbcommon.h>

namespace KeyTable {

namespace {

// Keysym values (X11/keysymdef.h), spelled out so that no X11 header is needed here.
constexpr quint32 XK_Return = 0xff0d, XK_Tab = 0xff09, XK_BackSpace = 0xff08, XK_Escape = 0xff1b, XK_Delete = 0xffff,
                  XK_Insert = 0xff63, XK_Home = 0xff50, XK_End = 0xff57, XK_Prior = 0xff55, XK_Next = 0xff56,
                  XK_Left = 0xff51, XK_Up = 0xff52, XK_Right = 0xff53, XK_Down = 0xff54, XK_F1 = 0xffbe,
                  XK_Clear = 0xff0b, XK_KP_Enter = 0xff8d, XK_KP_Multiply = 0xffaa, XK_KP_Add = 0xffab,
                  XK_KP_Subtract = 0xffad, XK_KP_Decimal = 0xffae, XK_KP_Divide = 0xffaf, XK_KP_0 = 0xffb0,
                  XK_KP_Equal = 0xffbd, XK_Shift_L = 0xffe1, XK_Shift_R = 0xffe2, XK_Control_L = 0xffe3,
                  XK_Control_R = 0xffe4, XK_Caps_Lock = 0xffe5, XK_Alt_L = 0xffe9, XK_Alt_R = 0xffea,
                  XK_Super_L = 0xffeb, XK_Super_R = 0xffec, XK_ISO_Level3_Shift = 0xfe03,
                  XF86XK_AudioLowerVolume = 0x1008ff11, XF86XK_AudioMute = 0x1008ff12,
                  XF86XK_AudioRaiseVolume = 0x1008ff13;

// Stored key code → keysym, by the position of the key on the keyboard.
constexpr std::pair<qint64, quint32> keys[] = {
    {0, 'a'},
    {1, 's'},
    {2, 'd'},
    {3, 'f'},
    {4, 'h'},
    {5, 'g'},
    {6, 'z'},
    {7, 'x'},
    {8, 'c'},
    {9, 'v'},
    {11, 'b'},
    {12, 'q'},
    {13, 'w'},
    {14, 'e'},
    {15, 'r'},
    {16, 'y'},
    {17, 't'},
    {18, '1'},
    {19, '2'},
    {20, '3'},
    {21, '4'},
    {22, '6'},
    {23, '5'},
    {24, '='},
    {25, '9'},
    {26, '7'},
    {27, '-'},
    {28, '8'},
    {29, '0'},
    {30, ']'},
    {31, 'o'},
    {32, 'u'},
    {33, '['},
    {34, 'i'},
    {35, 'p'},
    {36, XK_Return},
    {37, 'l'},
    {38, 'j'},
    {39, '\''},
    {40, 'k'},
    {41, ';'},
    {42, '\\'},
    {43, ','},
    {44, '/'},
    {45, 'n'},
    {46, 'm'},
    {47, '.'},
    {48, XK_Tab},
    {49, ' '},
    {50, '`'},
    {51, XK_BackSpace},
    {53, XK_Escape},
    {54, XK_Super_R},
    {55, XK_Super_L},
    {56, XK_Shift_L},
    {57, XK_Caps_Lock},
    {58, XK_Alt_L},
    {59, XK_Control_L},
    {60, XK_Shift_R},
    {61, XK_Alt_R},
    {62, XK_Control_R},
    {64, XK_F1 + 16},
    {65, XK_KP_Decimal},
    {67, XK_KP_Multiply},
    {69, XK_KP_Add},
    {71, XK_Clear},
    {72, XF86XK_AudioRaiseVolume},
    {73, XF86XK_AudioLowerVolume},
    {74, XF86XK_AudioMute},
    {75, XK_KP_Divide},
    {76, XK_KP_Enter},
    {78, XK_KP_Subtract},
    {79, XK_F1 + 17},
    {80, XK_F1 + 18},
    {81, XK_KP_Equal},
    {82, XK_KP_0},
    {83, XK_KP_0 + 1},
    {84, XK_KP_0 + 2},
    {85, XK_KP_0 + 3},
    {86, XK_KP_0 + 4},
    {87, XK_KP_0 + 5},
    {88, XK_KP_0 + 6},
    {89, XK_KP_0 + 7},
    {90, XK_F1 + 19},
    {91, XK_KP_0 + 8},
    {92, XK_KP_0 + 9},
    {96, XK_F1 + 4},
    {97, XK_F1 + 5},
    {98, XK_F1 + 6},
    {99, XK_F1 + 2},
    {100, XK_F1 + 7},
    {101, XK_F1 + 8},
    {103, XK_F1 + 10},
    {105, XK_F1 + 12},
    {106, XK_F1 + 15},
    {107, XK_F1 + 13},
    {109, XK_F1 + 9},
    {111, XK_F1 + 11},
    {113, XK_F1 + 14},
    {114, XK_Insert},
    {115, XK_Home},
    {116, XK_Prior},
    {117, XK_Delete},
    {118, XK_F1 + 3},
    {119, XK_End},
    {120, XK_F1 + 1},
    {121, XK_Next},
    {122, XK_F1},
    {123, XK_Left},
    {124, XK_Right},
    {125, XK_Down},
    {126, XK_Up},
};

// Columns are key code, keysym, generic flag and side-specific flag. The side-specific bits are
// distinct and together make up deviceFlagsMask: the seven low ones add up to 0x7F, and Right
// Control adds 0x2000. Left and right keys share the generic flag, so that flag alone cannot tell
// the sides apart.
constexpr ModifierKey modifiers[] = {
    {54, XK_Super_R, commandFlag, 0x10},
    {55, XK_Super_L, commandFlag, 0x08},
    {56, XK_Shift_L, shiftFlag, 0x02},
    {57, XK_Caps_Lock, capsLockFlag, 0},
    {58, XK_Alt_L, optionFlag, 0x20},
    {59, XK_Control_L, controlFlag, 0x01},
    {60, XK_Shift_R, shiftFlag, 0x04},
    {61, XK_Alt_R, optionFlag, 0x40},
    {62, XK_Control_R, controlFlag, 0x2000},
};

// Folds ASCII letters only: 'V' (0x56) becomes 'v' (0x76), while digits, punctuation and function
// keysyms pass through unchanged.
quint32 lowerCase(quint32 sym)
{
    return sym >= 'A' && sym <= 'Z' ? sym - 'A' + 'a' : sym;
}

} // namespace

// The result is optional because 0 is itself a valid key code, the one for 'a'. Code 9 gives 'v';
// code 63 has no entry and gives none.
std::optional<quint32> keysym(qint64 keyCode)
{
    for (const auto& [code, sym] : keys) {
        if (code == keyCode)
            return sym;
    }
    return std::nullopt;
}

// Inverse of keysym(), after two normalizations: AltGr is looked up as Right Alt and gives 61, and
// capitals are folded to the lower-case keysyms that the table holds. Keysyms made with Shift,
// such as '!', are not mapped back to their base key, so they give none.
std::optional<qint64> keyCode(quint32 keysym)
{
    const quint32 sym = keysym == XK_ISO_Level3_Shift ? XK_Alt_R : lowerCase(keysym);
    for (const auto& [code, known] : keys) {
        if (known == sym)
            return code;
    }
    return std::nullopt;
}

// Returns a copy of the table row, so the caller gets the keysym and both flags in one lookup.
std::optional<ModifierKey> modifierKey(qint64 keyCode)
{
    for (const ModifierKey& key : modifiers) {
        if (key.keyCode == keyCode)
            return key;
    }
    return std::nullopt;
}

std::optional<ModifierKey> modifierKeyForKeysym(quint32 keysym)
{
    // Layouts with AltGr put ISO_Level3_Shift on the right Alt key; without this mapping that key
    // would not be recognized as a modifier. No letter folding is needed, as the table holds no
    // letters.
    const quint32 sym = keysym == XK_ISO_Level3_Shift ? XK_Alt_R : keysym;
    for (const ModifierKey& key : modifiers) {
        if (key.keysym == sym)
            return key;
    }
    return std::nullopt;
}

QString keysymName(quint32 keysym)
{
    char name[64];
    const int length = xkb_keysym_get_name(keysym, name, sizeof name);
    // xkb_keysym_get_name returns the full length of the name even when the buffer cut it short,
    // and a negative value for an invalid keysym. The cap of 63 keeps the read within the
    // characters written, leaving out the terminator.
    return length > 0 ? QString::fromLatin1(name, qMin(length, int(sizeof name) - 1)) : QString();
}

// Looks only at the four generic bits; caps lock, Fn and side-specific bits add nothing, so a
// shortcut recorded with a right-hand modifier is held with the left one. For example, 0x120000
// (shift and command) gives Shift_L, then Super_L, and 0 gives an empty list.
std::vector<quint32> modifierKeysyms(quint64 flags)
{
    std::vector<quint32> syms;
    if (flags & controlFlag)
        syms.push_back(XK_Control_L);
    if (flags & optionFlag)
        syms.push_back(XK_Alt_L);
    if (flags & shiftFlag)
        syms.push_back(XK_Shift_L);
    if (flags & commandFlag)
        syms.push_back(XK_Super_L);
    return syms;
}

} // namespace KeyTable
