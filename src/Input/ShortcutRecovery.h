#pragma once

#include <QString>

#include <optional>

// The shortcut-recovery card the home page shows.
enum class ShortcutRecovery { secureInput, relaunchRequired, relaunchDidNotHelp };

// The case name; "nil" for no card.
QString toString(std::optional<ShortcutRecovery> card);
