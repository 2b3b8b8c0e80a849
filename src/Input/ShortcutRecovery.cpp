/*
 * Names each recovery card by its case name, with "nil" standing for no card.
 */
#include "Input/ShortcutRecovery.h"

QString toString(std::optional<ShortcutRecovery> card)
{
    if (!card)
        return QStringLiteral("nil");
    switch (*card) {
    case ShortcutRecovery::secureInput:
        return QStringLiteral("secureInput");
    case ShortcutRecovery::relaunchRequired:
        return QStringLiteral("relaunchRequired");
    case ShortcutRecovery::relaunchDidNotHelp:
        return QStringLiteral("relaunchDidNotHelp");
    case ShortcutRecovery::shortcutInUse:
        return QStringLiteral("shortcutInUse");
    }
    // Reached only by a value outside the enum; a new case needs its own branch above.
    return {};
}
