#pragma once

#include <QString>

#include <optional>

// Decides, on every permission refresh, whether missing shortcut taps are waited for, blamed on
// another client's keyboard grab, or need a relaunch.
struct ShortcutRecoveryPolicy
{
    // NOTE: the order is the stored and logged order of the cases.
    enum class Outcome { permissions, ready, retrying, secureInput, restart };

    // Seconds of taps missing (with Accessibility granted) before a relaunch is suggested.
    static constexpr double retryPeriod = 12.0;

    // Monotonic uptime at which the current retry period began; none outside one.
    std::optional<double> retryStartedAt;

    Outcome evaluate(bool accessibilityGranted, bool tapsReady, bool secureInputEnabled, double now);

    bool operator==(const ShortcutRecoveryPolicy&) const = default;
};

QString toString(ShortcutRecoveryPolicy::Outcome outcome);
