#pragma once

#include <QString>

#include <optional>

class UserDefaults;

// The environment switches of the self-correction merge, read once and handed in, so that
// tests and the self-test can set them without touching the process environment.
struct MergeSettings
{
    // MIRVANE_MERGE, MIRVANE_MERGE_ALWAYS, MIRVANE_MERGE_IDLE_UNLOAD_S, MIRVANE_MLX_CACHE_MB.
    std::optional<QString> merge;
    std::optional<QString> mergeAlways;
    std::optional<QString> idleUnloadSeconds;
    std::optional<QString> cacheMegabytes;

    static MergeSettings fromEnvironment();

    // The switch wins over the setting: "0" or any case of "off" is off, every other value on.
    // Without it the boolean setting, off when absent or of another type.
    bool isEnabled(const UserDefaults* defaults) const;
    // Exactly "1": every non-empty text goes to the model.
    bool gateDisabled() const;
    // A decimal real number, 1800 when absent or unreadable; 0 or less means never.
    double idleUnloadSecondsValue() const;
    // Whole megabytes (negative counts as 0); 128 MB when absent, unreadable or too large.
    qint64 cacheLimitBytes() const;
};
