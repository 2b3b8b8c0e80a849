/*
 * Sorts the state of the shortcut taps into one outcome, using the start of the current retry
 * period as its only memory between calls.
 */
#include "Input/ShortcutRecoveryPolicy.h"

ShortcutRecoveryPolicy::Outcome ShortcutRecoveryPolicy::evaluate(
    bool accessibilityGranted, bool tapsReady, bool secureInputEnabled, double now)
{
    // Any of these ends the retry period, so a later loss of the taps gets the full wait again.
    if (!accessibilityGranted || tapsReady || secureInputEnabled) {
        retryStartedAt.reset();
        if (!accessibilityGranted)
            return Outcome::permissions;
        return tapsReady ? Outcome::ready : Outcome::secureInput;
    }
    if (!retryStartedAt)
        retryStartedAt = now;
    // Taps first missing at 100 give retrying until 112, then restart.
    return now - *retryStartedAt >= retryPeriod ? Outcome::restart : Outcome::retrying;
}

QString toString(ShortcutRecoveryPolicy::Outcome outcome)
{
    switch (outcome) {
    case ShortcutRecoveryPolicy::Outcome::permissions:
        return QStringLiteral("permissions");
    case ShortcutRecoveryPolicy::Outcome::ready:
        return QStringLiteral("ready");
    case ShortcutRecoveryPolicy::Outcome::retrying:
        return QStringLiteral("retrying");
    case ShortcutRecoveryPolicy::Outcome::secureInput:
        return QStringLiteral("secureInput");
    case ShortcutRecoveryPolicy::Outcome::restart:
        return QStringLiteral("restart");
    }
    return {};
}
