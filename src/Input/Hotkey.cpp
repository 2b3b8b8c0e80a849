#include "Input/Hotkey.h"

#include "Input/ModifierFlags.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QHash>
#include <QJsonValue>

namespace {

const QString keyCodeKey = QStringLiteral("keyCode");
const QString flagsKey = QStringLiteral("modifierFlagsRaw");
const QString labelKey = QStringLiteral("keyLabel");
const QString modifierOnlyKey = QStringLiteral("isModifierOnly");

// The side-specific modifier keys.
constexpr qint64 rightCommandKey = 54;
constexpr qint64 leftCommandKey = 55;
constexpr qint64 leftShiftKey = 56;
constexpr qint64 leftOptionKey = 58;
constexpr qint64 leftControlKey = 59;
constexpr qint64 rightShiftKey = 60;
constexpr qint64 rightOptionKey = 61;
constexpr qint64 rightControlKey = 62;
constexpr qint64 functionKey = 63;

constexpr qint64 returnKey = 36;
constexpr qint64 tabKey = 48;
constexpr qint64 spaceKey = 49;
constexpr qint64 backspaceKey = 51;
constexpr qint64 enterKey = 76;
constexpr qint64 leftArrowKey = 123;
constexpr qint64 rightArrowKey = 124;
constexpr qint64 downArrowKey = 125;
constexpr qint64 upArrowKey = 126;
constexpr qint64 vKey = 9;

std::optional<QString> modifierOnlyLabel(qint64 keyCode)
{
    switch (keyCode) {
    case rightCommandKey:
        return QStringLiteral("Right Super");
    case leftCommandKey:
        return QStringLiteral("Left Super");
    case leftShiftKey:
        return QStringLiteral("Left ⇧");
    case leftOptionKey:
        return QStringLiteral("Left Alt");
    case leftControlKey:
        return QStringLiteral("Left Ctrl");
    case rightShiftKey:
        return QStringLiteral("Right ⇧");
    case rightOptionKey:
        return QStringLiteral("Right Alt");
    case rightControlKey:
        return QStringLiteral("Right Ctrl");
    case functionKey:
        return QStringLiteral("Fn");
    default:
        return std::nullopt;
    }
}

std::optional<Hotkey::DisplayKey> modifierKeyCap(qint64 keyCode)
{
    using Cap = Hotkey::DisplayKey;
    switch (keyCode) {
    case rightCommandKey:
        return Cap {std::nullopt, QStringLiteral("Right Super")};
    case leftCommandKey:
        return Cap {std::nullopt, QStringLiteral("Left Super")};
    case leftShiftKey:
        return Cap {QStringLiteral("⇧"), QStringLiteral("Left Shift")};
    case leftOptionKey:
        return Cap {std::nullopt, QStringLiteral("Left Alt")};
    case leftControlKey:
        return Cap {std::nullopt, QStringLiteral("Left Ctrl")};
    case rightShiftKey:
        return Cap {QStringLiteral("⇧"), QStringLiteral("Right Shift")};
    case rightOptionKey:
        return Cap {std::nullopt, QStringLiteral("Right Alt")};
    case rightControlKey:
        return Cap {std::nullopt, QStringLiteral("Right Ctrl")};
    case functionKey:
        return Cap {std::nullopt, QStringLiteral("Fn")};
    default:
        return std::nullopt;
    }
}

std::optional<Hotkey::DisplayKey> namedKeyCap(qint64 keyCode)
{
    using Cap = Hotkey::DisplayKey;
    switch (keyCode) {
    case returnKey:
        return Cap {QStringLiteral("↩"), QStringLiteral("Return")};
    case tabKey:
        return Cap {QStringLiteral("⇥"), QStringLiteral("Tab")};
    case backspaceKey:
        return Cap {QStringLiteral("⌫"), QStringLiteral("Backspace")};
    case enterKey:
        return Cap {QStringLiteral("⌤"), QStringLiteral("Enter")};
    case leftArrowKey:
        return Cap {QStringLiteral("←"), QStringLiteral("Left Arrow")};
    case rightArrowKey:
        return Cap {QStringLiteral("→"), QStringLiteral("Right Arrow")};
    case downArrowKey:
        return Cap {QStringLiteral("↓"), QStringLiteral("Down Arrow")};
    case upArrowKey:
        return Cap {QStringLiteral("↑"), QStringLiteral("Up Arrow")};
    default:
        return std::nullopt;
    }
}

std::optional<Qt::Key> namedMenuKey(qint64 keyCode)
{
    switch (keyCode) {
    case returnKey:
        return Qt::Key_Return;
    case tabKey:
        return Qt::Key_Tab;
    case spaceKey:
        return Qt::Key_Space;
    case backspaceKey:
        return Qt::Key_Backspace;
    case enterKey:
        return Qt::Key_Enter;
    case leftArrowKey:
        return Qt::Key_Left;
    case rightArrowKey:
        return Qt::Key_Right;
    case downArrowKey:
        return Qt::Key_Down;
    case upArrowKey:
        return Qt::Key_Up;
    default:
        return std::nullopt;
    }
}

} // namespace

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
        return QStringLiteral("mirvane.hotkey.v2");
    case Slot::captureNotes:
        return QStringLiteral("mirvane.hotkey.bubble.v1");
    case Slot::pasteLast:
        return QStringLiteral("mirvane.hotkey.pasteLast.v1");
    }
    Q_UNREACHABLE();
}

Hotkey Hotkey::defaultFor(Slot slot)
{
    switch (slot) {
    case Slot::talk:
        return modifierOnly(rightOptionKey, ModifierFlag::option);
    case Slot::captureNotes:
        return modifierOnly(leftOptionKey, ModifierFlag::option);
    case Slot::pasteLast:
        return {vKey, ModifierFlag::control | ModifierFlag::option, QStringLiteral("V"), false};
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

void Hotkey::save(Slot slot, UserDefaults& defaults) const { defaults.setJson(defaultsKey(slot), toJson()); }

QJsonObject Hotkey::toJson() const
{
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
    if (!code || !flags || !label.isString() || !modifierOnly.isBool())
        return std::nullopt;
    return Hotkey {*code, *flags, label.toString(), modifierOnly.toBool()};
}

const QSet<qint64>& Hotkey::fnImplicitKeyCodes()
{
    static const QSet<qint64> codes {123, 124, 125, 126, 115, 119, 116, 121, 117, 114};
    return codes;
}

quint64 Hotkey::significantMask(qint64 keyCode)
{
    constexpr quint64 withoutFunction
        = ModifierFlag::shift | ModifierFlag::control | ModifierFlag::option | ModifierFlag::command;
    return fnImplicitKeyCodes().contains(keyCode) ? withoutFunction : withoutFunction | ModifierFlag::function;
}

std::optional<quint64> Hotkey::deviceFlag(qint64 keyCode)
{
    switch (keyCode) {
    case rightCommandKey:
        return 0x10;
    case leftCommandKey:
        return 0x08;
    case leftShiftKey:
        return 0x02;
    case leftOptionKey:
        return 0x20;
    case leftControlKey:
        return 0x01;
    case rightShiftKey:
        return 0x04;
    case rightOptionKey:
        return 0x40;
    case rightControlKey:
        return 0x2000;
    default:
        return std::nullopt;
    }
}

quint64 Hotkey::cgFlags(quint64 modifierFlags) { return modifierFlags & ModifierFlag::all; }

QString Hotkey::label(qint64 keyCode, const QString& charactersIgnoringModifiers)
{
    static const QHash<qint64, QString> names {
        {returnKey, QStringLiteral("Return")},
        {tabKey, QStringLiteral("Tab")},
        {spaceKey, QStringLiteral("Space")},
        {backspaceKey, QStringLiteral("Backspace")},
        {enterKey, QStringLiteral("Enter")},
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
        {leftArrowKey, QStringLiteral("←")},
        {rightArrowKey, QStringLiteral("→")},
        {downArrowKey, QStringLiteral("↓")},
        {upArrowKey, QStringLiteral("↑")},
    };
    if (const auto found = names.find(keyCode); found != names.end())
        return found.value();
    if (!charactersIgnoringModifiers.isEmpty())
        return Text::uppercased(charactersIgnoringModifiers);
    return QStringLiteral("Key ") + QString::number(keyCode);
}

bool Hotkey::isModifierDown(qint64 keyCode, quint64 modifierFlags)
{
    quint64 bit = 0;
    switch (keyCode) {
    case rightCommandKey:
    case leftCommandKey:
        bit = ModifierFlag::command;
        break;
    case leftShiftKey:
    case rightShiftKey:
        bit = ModifierFlag::shift;
        break;
    case leftOptionKey:
    case rightOptionKey:
        bit = ModifierFlag::option;
        break;
    case leftControlKey:
    case rightControlKey:
        bit = ModifierFlag::control;
        break;
    case functionKey:
        bit = ModifierFlag::function;
        break;
    default:
        return false;
    }
    return (modifierFlags & bit) != 0;
}

QList<Hotkey::DisplayKey> Hotkey::displayKeys() const
{
    if (isModifierOnly)
        return {modifierKeyCap(keyCode).value_or(DisplayKey {std::nullopt, keyLabel})};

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
    caps.append(namedKeyCap(keyCode).value_or(DisplayKey {std::nullopt, keyLabel}));
    return caps;
}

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
