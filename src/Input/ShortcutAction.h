#pragma once

#include "Input/Hotkey.h"

#include <QString>
#include <QStringList>

#include <optional>

// A shortcut event that arrives as a command (`mirvane shortcut talk press`), run by the
// desktop's own key bindings where no program may watch the keyboard (Wayland): the press or
// release of a slot's key, or a toggle for bindings that report presses only.
struct ShortcutAction
{
    enum class Kind { press, release, toggle };

    Hotkey::Slot slot = Hotkey::Slot::talk;
    Kind kind = Kind::press;

    bool operator==(const ShortcutAction&) const = default;

    // The command's first word after the program's name.
    static constexpr const char* command = "shortcut";

    // From the words after "shortcut" ("talk", "press"); absent unless they name one action.
    static std::optional<ShortcutAction> fromArguments(const QStringList& words);
    // What travels over the instance socket; no callback link can look like it.
    QString requestItem() const;
    static std::optional<ShortcutAction> fromRequestItem(const QString& item);
    // The command line a desktop binding runs, with `program` as its first word.
    QString commandLine(const QString& program = QStringLiteral("mirvane")) const;
    // The accepted words, for the usage text.
    static QString usage();
};
