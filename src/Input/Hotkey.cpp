/*
 * Converts a shortcut between its stored JSON, the modifier masks used on key events, and the
 * forms shown to the user. Loading goes from slot to defaults key to fromJson, and falls back to
 * the slot's default when nothing usable comes out. The display strings build on displayKeys,
 * which prefers fixed caps to the stored label, while the menu form has its own key table.
 * significantMask is the shared rule for which modifiers count, so display and menus treat Fn
 * alike.
 */
#include "Input/Hotkey.h"

#include "Input/InputSettingsKeys.h"
#include "Input/ModifierFlags.h"
#include "Platform/Events/KeyTable.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QHash>
#include <QJsonValue>

namespace {

// These names are the stored format: after a rename, fromJson would reject shortcuts already saved
// and load would return defaults.
const QString keyCodeKey = QStringLiteral("keyCode");
const QString flagsKey = QStringLiteral("modifierFlagsRaw");
const QString labelKey = QStringLiteral("keyLabel");
const QString modifierOnlyKey = QStringLiteral("isModifierOnly");

// Supplies the label stored with a shortcut. On screen modifierKeyCap takes precedence, so the two
// tables may differ: "Left ⇧" here, "Left Shift" with a separate symbol there.
std::optional<QString> modifierOnlyLabel(qint64 keyCode)
{
    switch (keyCode) {
    case VirtualKey::rightCommand:
        return QStringLiteral("Right Super");
    case VirtualKey::leftCommand:
        return QStringLiteral("Left Super");
    case VirtualKey::leftShift:
        return QStringLiteral("Left ⇧");
    case VirtualKey::leftOption:
        return QStringLiteral("Left Alt");
    case VirtualKey::leftControl:
        return QStringLiteral("Left Ctrl");
    case VirtualKey::rightShift:
        return QStringLiteral("Right ⇧");
    case VirtualKey::rightOption:
        return QStringLiteral("Right Alt");
    case VirtualKey::rightControl:
        return QStringLiteral("Right Ctrl");
    case VirtualKey::function:
        return QStringLiteral("Fn");
    default:
        return std::nullopt;
    }
}

std::optional<Hotkey::DisplayKey> modifierKeyCap(qint64 keyCode)
{
    using Cap = Hotkey::DisplayKey;
    switch (keyCode) {
    case VirtualKey::rightCommand:
        return Cap {std::nullopt, QStringLiteral("Right Super")};
    case VirtualKey::leftCommand:
        return Cap {std::nullopt, QStringLiteral("Left Super")};
    case VirtualKey::leftShift:
        return Cap {QStringLiteral("⇧"), QStringLiteral("Left Shift")};
    case VirtualKey::leftOption:
        return Cap {std::nullopt, QStringLiteral("Left Alt")};
    case VirtualKey::leftControl:
        return Cap {std::nullopt, QStringLiteral("Left Ctrl")};
    case VirtualKey::rightShift:
        return Cap {QStringLiteral("⇧"), QStringLiteral("Right Shift")};
    case VirtualKey::rightOption:
        return Cap {std::nullopt, QStringLiteral("Right Alt")};
    case VirtualKey::rightControl:
        return Cap {std::nullopt, QStringLiteral("Right Ctrl")};
    case VirtualKey::function:
        return Cap {std::nullopt, QStringLiteral("Fn")};
    default:
        return std::nullopt;
    }
}

// Space and the function keys are absent, so displayKeys shows their stored label, such as "Space"
// or "F5".
std::optional<Hotkey::DisplayKey> namedKeyCap(qint64 keyCode)
{
    using Cap = Hotkey::DisplayKey;
    switch (keyCode) {
    case VirtualKey::carriageReturn:
        return Cap {QStringLiteral("↩"), QStringLiteral("Return")};
    case VirtualKey::tab:
        return Cap {QStringLiteral("⇥"), QStringLiteral("Tab")};
    case VirtualKey::backspace:
        return Cap {QStringLiteral("⌫"), QStringLiteral("Backspace")};
    case VirtualKey::enter:
        return Cap {QStringLiteral("⌤"), QStringLiteral("Enter")};
    case VirtualKey::leftArrow:
        return Cap {QStringLiteral("←"), QStringLiteral("Left Arrow")};
    case VirtualKey::rightArrow:
        return Cap {QStringLiteral("→"), QStringLiteral("Right Arrow")};
    case VirtualKey::downArrow:
        return Cap {QStringLiteral("↓"), QStringLiteral("Down Arrow")};
    case VirtualKey::upArrow:
        return Cap {QStringLiteral("↑"), QStringLiteral("Up Arrow")};
    default:
        return std::nullopt;
    }
}

// Consulted before the label, which would mislead: an arrow key's label "←" is one character and
// would become that character's code point, while "Space" has five and would give no menu
// shortcut.
std::optional<Qt::Key> namedMenuKey(qint64 keyCode)
{
    switch (keyCode) {
    case VirtualKey::carriageReturn:
        return Qt::Key_Return;
    case VirtualKey::tab:
        return Qt::Key_Tab;
    case VirtualKey::space:
        return Qt::Key_Space;
    case VirtualKey::backspace:
        return Qt::Key_Backspace;
    case VirtualKey::enter:
        return Qt::Key_Enter;
    case VirtualKey::leftArrow:
        return Qt::Key_Left;
    case VirtualKey::rightArrow:
        return Qt::Key_Right;
    case VirtualKey::downArrow:
        return Qt::Key_Down;
    case VirtualKey::upArrow:
        return Qt::Key_Up;
    default:
        return std::nullopt;
    }
}

} // namespace

// The flag is stored as passed, not derived from the key code, so the caller must pass the generic
// bit of that same key. An unlisted code is labelled "Modifier".
Hotkey Hotkey::modifierOnly(qint64 modifierKeyCode, quint64 flag)
{
    return {modifierKeyCode, flag, modifierOnlyLabel(modifierKeyCode).value_or(QStringLiteral("Modifier")), true};
}

const QList<Hotkey::Slot>& Hotkey::allSlots()
{
    static const QList<Slot> slots {Slot::talk, Slot::captureNotes, Slot::pasteLast};
    return slots;
}

QList<Hotkey::Slot> Hotkey::others(Slot slot)
{
    QList<Slot> result;
    for (Slot other : allSlots()) {
        if (other != slot)
            result.append(other);
    }
    return result;
}

QString Hotkey::defaultsKey(Slot slot)
{
    switch (slot) {
    case Slot::talk:
        return InputSettingsKeys::talkHotkey;
    case Slot::captureNotes:
        return InputSettingsKeys::captureNotesHotkey;
    case Slot::pasteLast:
        return InputSettingsKeys::pasteLastHotkey;
    }
    // Reaching this is undefined behaviour, so every Slot needs a case above; a new one also needs
    // a case in defaultFor.
    Q_UNREACHABLE();
}

Hotkey Hotkey::defaultFor(Slot slot)
{
    switch (slot) {
    case Slot::talk:
        // Talk and captureNotes share the generic option bit; only the key code, and through it
        // deviceFlag, tells Right Alt from Left Alt.
        return modifierOnly(VirtualKey::rightOption, ModifierFlag::option);
    case Slot::captureNotes:
        return modifierOnly(VirtualKey::leftOption, ModifierFlag::option);
    case Slot::pasteLast:
        return {VirtualKey::v, ModifierFlag::control | ModifierFlag::option, QStringLiteral("V"), false};
    }
    Q_UNREACHABLE();
}

Hotkey Hotkey::load(Slot slot, const UserDefaults& defaults)
{
    const auto stored = defaults.json(defaultsKey(slot));
    if (!stored.isPresent())
        return defaultFor(slot);
    return fromJson(stored.value).value_or(defaultFor(slot));
}

void Hotkey::save(Slot slot, UserDefaults& defaults) const
{
    defaults.setJson(defaultsKey(slot), toJson());
}

QJsonObject Hotkey::toJson() const
{
    // JSON numbers are doubles, exact for whole numbers up to 2^53; flags spanning more than 53
    // bits would lose their low ones.
    return {
        {keyCodeKey, static_cast<double>(keyCode)},
        {flagsKey, static_cast<double>(modifierFlagsRaw)},
        {labelKey, keyLabel},
        {modifierOnlyKey, isModifierOnly},
    };
}

std::optional<Hotkey> Hotkey::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto code = JsonCoding::wholeNumber<qint64>(object.value(keyCodeKey));
    const auto flags = JsonCoding::wholeNumber<quint64>(object.value(flagsKey));
    const QJsonValue label = object.value(labelKey);
    const QJsonValue modifierOnly = object.value(modifierOnlyKey);
    // One missing or mistyped entry rejects the whole object, so load never mixes stored fields
    // with default ones.
    if (!code || !flags || !label.isString() || !modifierOnly.isBool())
        return std::nullopt;
    return Hotkey {*code, *flags, label.toString(), modifierOnly.toBool()};
}

const QSet<qint64>& Hotkey::fnImplicitKeyCodes()
{
    static const QSet<qint64> codes {123, 124, 125, 126, 115, 119, 116, 121, 117, 114};
    return codes;
}

// Key code 123 is in the set, so its mask omits the function bit and a comparison ignores Fn; for
// a code outside the set Fn counts like the other modifiers.
quint64 Hotkey::significantMask(qint64 keyCode)
{
    constexpr quint64 withoutFunction
        = ModifierFlag::shift | ModifierFlag::control | ModifierFlag::option | ModifierFlag::command;
    return fnImplicitKeyCodes().contains(keyCode) ? withoutFunction : withoutFunction | ModifierFlag::function;
}

// Each key has a bit of its own, so the values can be combined: EscapeMonitor ORs 0x20 and 0x40
// into 0x60 and masks the event flags with it. A result of 0x40 means Right Alt alone, 0x60 both.
// Fn has no entry and yields nothing, which callers must rule out before dereferencing.
std::optional<quint64> Hotkey::deviceFlag(qint64 keyCode)
{
    switch (keyCode) {
    case VirtualKey::rightCommand:
        return 0x10;
    case VirtualKey::leftCommand:
        return 0x08;
    case VirtualKey::leftShift:
        return 0x02;
    case VirtualKey::leftOption:
        return 0x20;
    case VirtualKey::leftControl:
        return 0x01;
    case VirtualKey::rightShift:
        return 0x04;
    case VirtualKey::rightOption:
        return 0x40;
    case VirtualKey::rightControl:
        return 0x2000;
    default:
        return std::nullopt;
    }
}

quint64 Hotkey::cgFlags(quint64 modifierFlags)
{
    return modifierFlags & ModifierFlag::all;
}

QString Hotkey::label(qint64 keyCode, const QString& charactersIgnoringModifiers)
{
    static const QHash<qint64, QString> names {
        {VirtualKey::carriageReturn, QStringLiteral("Return")},
        {VirtualKey::tab, QStringLiteral("Tab")},
        {VirtualKey::space, QStringLiteral("Space")},
        {VirtualKey::backspace, QStringLiteral("Backspace")},
        {VirtualKey::enter, QStringLiteral("Enter")},
        {122, QStringLiteral("F1")},
        {120, QStringLiteral("F2")},
        {99, QStringLiteral("F3")},
        {118, QStringLiteral("F4")},
        {96, QStringLiteral("F5")},
        {97, QStringLiteral("F6")},
        {98, QStringLiteral("F7")},
        {100, QStringLiteral("F8")},
        {101, QStringLiteral("F9")},
        {109, QStringLiteral("F10")},
        {103, QStringLiteral("F11")},
        {111, QStringLiteral("F12")},
        {VirtualKey::leftArrow, QStringLiteral("←")},
        {VirtualKey::rightArrow, QStringLiteral("→")},
        {VirtualKey::downArrow, QStringLiteral("↓")},
        {VirtualKey::upArrow, QStringLiteral("↑")},
    };
    // Names go first because some of these keys type control characters, as Return and Tab do,
    // which would make an unreadable label.
    if (const auto found = names.find(keyCode); found != names.end())
        return found.value();
    if (!charactersIgnoringModifiers.isEmpty())
        return Text::uppercased(charactersIgnoringModifiers);
    // Keeps the label non-empty for a key that types nothing: code 114 becomes "Key 114".
    return QStringLiteral("Key ") + QString::number(keyCode);
}

// Answers for the modifier, not the side: asking about Right Alt is true while only Left Alt is
// held, since both map to the option bit. Use deviceFlag to tell them apart. Codes that are not
// modifiers give false.
bool Hotkey::isModifierDown(qint64 keyCode, quint64 modifierFlags)
{
    quint64 bit = 0;
    switch (keyCode) {
    case VirtualKey::rightCommand:
    case VirtualKey::leftCommand:
        bit = ModifierFlag::command;
        break;
    case VirtualKey::leftShift:
    case VirtualKey::rightShift:
        bit = ModifierFlag::shift;
        break;
    case VirtualKey::leftOption:
    case VirtualKey::rightOption:
        bit = ModifierFlag::option;
        break;
    case VirtualKey::leftControl:
    case VirtualKey::rightControl:
        bit = ModifierFlag::control;
        break;
    case VirtualKey::function:
        bit = ModifierFlag::function;
        break;
    default:
        return false;
    }
    return (modifierFlags & bit) != 0;
}

QList<Hotkey::DisplayKey> Hotkey::displayKeys() const
{
    // A lone modifier has exactly one cap; its generic bit is ignored here, or Right Alt would be
    // listed as Alt plus Right Alt.
    if (isModifierOnly)
        return {modifierKeyCap(keyCode).value_or(DisplayKey {std::nullopt, keyLabel})};

    // Masking drops a function bit the keyboard set by itself, so a recorded arrow key shows no
    // "fn" cap.
    const quint64 held = modifierFlagsRaw & significantMask(keyCode);
    QList<DisplayKey> caps;
    if (held & ModifierFlag::function)
        caps.append({std::nullopt, QStringLiteral("fn")});
    if (held & ModifierFlag::control)
        caps.append({std::nullopt, QStringLiteral("Ctrl")});
    if (held & ModifierFlag::option)
        caps.append({std::nullopt, QStringLiteral("Alt")});
    if (held & ModifierFlag::shift)
        caps.append({QStringLiteral("⇧"), QStringLiteral("Shift")});
    if (held & ModifierFlag::command)
        caps.append({std::nullopt, QStringLiteral("Super")});
    // The key comes last, and a fixed cap wins over the stored label: a left arrow saved as "←"
    // also gets the name "Left Arrow", which accessibleDisplayString needs.
    caps.append(namedKeyCap(keyCode).value_or(DisplayKey {std::nullopt, keyLabel}));
    return caps;
}

// Ctrl+Shift+Return gives "Ctrl + ⇧ Shift + ↩ Return": a symbol precedes its name, and caps
// without one show the name alone.
QString Hotkey::displayString() const
{
    QStringList parts;
    for (const DisplayKey& cap : displayKeys())
        parts.append(cap.symbol ? *cap.symbol + QLatin1Char(' ') + cap.name : cap.name);
    return parts.join(QStringLiteral(" + "));
}

QString Hotkey::accessibleDisplayString() const
{
    QStringList names;
    for (const DisplayKey& cap : displayKeys())
        names.append(cap.name);
    return names.join(QStringLiteral(" plus "));
}

std::optional<QKeySequence> Hotkey::menuKeyEquivalent() const
{
    if (isModifierOnly)
        return std::nullopt;
    const quint64 held = modifierFlagsRaw & significantMask(keyCode);
    if (held & ModifierFlag::function)
        return std::nullopt;

    std::optional<Qt::Key> key = namedMenuKey(keyCode);
    if (!key) {
        // A key typed as one character; Qt names such keys by the upper-case code point.
        const QString lower = Text::lowercased(keyLabel);
        // Counted in UTF-32 because a character outside the basic plane takes two QChars but is
        // still one character. "V" becomes U+0076, then U+0056, which is Qt::Key_V; "F5" has two
        // code points and gives no menu shortcut.
        const std::u32string codePoints = lower.toStdU32String();
        if (codePoints.size() != 1)
            return std::nullopt;
        const char32_t upper = QChar::toUpper(codePoints.front());
        key = static_cast<Qt::Key>(upper);
    }

    Qt::KeyboardModifiers modifiers;
    if (held & ModifierFlag::shift)
        modifiers |= Qt::ShiftModifier;
    if (held & ModifierFlag::control)
        modifiers |= Qt::ControlModifier;
    if (held & ModifierFlag::option)
        modifiers |= Qt::AltModifier;
    if (held & ModifierFlag::command)
        modifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(modifiers, *key));
}
