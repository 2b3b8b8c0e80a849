#pragma once

#include <QJsonObject>
#include <QKeySequence>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class UserDefaults;

// One global shortcut: a modifier key pressed alone (Right Alt) or a key pressed with
// modifiers (Ctrl+Alt+V). Key codes and flag bits are the stored form (ModifierFlags.h); the
// event layer translates them to and from X11 keycodes.
struct Hotkey
{
    // Where a shortcut is used. NOTE: the order is the listing order of allSlots().
    enum class Slot { talk, captureNotes, pasteLast };

    // One key cap as the user sees it.
    struct DisplayKey
    {
        std::optional<QString> symbol;
        QString name;

        bool operator==(const DisplayKey&) const = default;
    };

    // The key; for a modifier-only shortcut, the side-specific modifier key (54-63 but 57).
    qint64 keyCode = 0;
    // For a combination, the modifiers that must be held; for a modifier alone, its generic bit.
    quint64 modifierFlagsRaw = 0;
    // What to call the key when nothing better is known.
    QString keyLabel;
    bool isModifierOnly = false;

    bool operator==(const Hotkey&) const = default;

    // A modifier pressed alone, labelled by its key code.
    static Hotkey modifierOnly(qint64 modifierKeyCode, quint64 flag);

    // Storage: one JSON object per slot in the user defaults.
    static const QList<Slot>& allSlots();
    // Every slot but this one, in listing order.
    static QList<Slot> others(Slot slot);
    static QString defaultsKey(Slot slot);
    static Hotkey defaultFor(Slot slot);
    // The stored shortcut, or the slot's default when nothing readable is stored. Never writes.
    static Hotkey load(Slot slot, const UserDefaults& defaults);
    void save(Slot slot, UserDefaults& defaults) const;

    QJsonObject toJson() const;
    // All four keys are required, each of its own type.
    static std::optional<Hotkey> fromJson(const QJsonValue& value);

    // Keys on which the keyboard reports the function bit by itself (arrows, Home, End, Page
    // Up/Down, Forward Delete, Help): a shortcut on them neither requires nor forbids it.
    static const QSet<qint64>& fnImplicitKeyCodes();
    // The modifier bits that take part when an event's flags are compared with a combination.
    static quint64 significantMask(qint64 keyCode);
    // The side-specific bit of a modifier key, by which Left and Right are told apart.
    static std::optional<quint64> deviceFlag(qint64 keyCode);

    // Recording helpers.
    // Only the shift, control, option, command and function bits of `modifierFlags`.
    static quint64 cgFlags(quint64 modifierFlags);
    // The label of a recorded key: a name for special keys, else the characters the key types
    // without modifiers, upper-cased, else "Key <code>".
    static QString label(qint64 keyCode, const QString& charactersIgnoringModifiers);
    // Whether the generic bit of this modifier key is set in `modifierFlags`.
    static bool isModifierDown(qint64 keyCode, quint64 modifierFlags);

    // Display.
    QList<DisplayKey> displayKeys() const;
    // "Ctrl + Alt + V", "Right Alt".
    QString displayString() const;
    // "Ctrl plus Alt plus V", for screen readers.
    QString accessibleDisplayString() const;
    // The shortcut for a menu item; none for a modifier alone, for a key that has no single
    // character, and for a shortcut that requires Fn (menus cannot show it).
    std::optional<QKeySequence> menuKeyEquivalent() const;
};
