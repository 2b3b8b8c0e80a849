#pragma once

#include <QString>

#include <optional>

// The shortcut-recovery card the home page shows. `shortcutInUse`: every tap works but a chord
// is held by another application (the host is told which slots).
enum class ShortcutRecovery { secureInput, relaunchRequired, relaunchDidNotHelp, shortcutInUse };

// The case name; "nil" for no card.
QString toString(std::optional<ShortcutRecovery> card);
