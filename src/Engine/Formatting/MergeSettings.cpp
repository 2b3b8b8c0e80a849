/*
 * Turns the raw text of four environment variables into the switches and limits of the merge. The
 * texts are copied unparsed, and each getter reads its own on every call, so a malformed number
 * raises no error and simply yields the default.
 */
#include "Engine/Formatting/MergeSettings.h"

#include "Engine/Formatting/FormattingSettingsKeys.h"
#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/UserDefaults.h"

#include <cmath>
#include <limits>

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;
constexpr qint64 kDefaultCacheBytes = 128 * kMegabyte;
constexpr double kDefaultIdleUnloadSeconds = 1800.0;

} // namespace

MergeSettings MergeSettings::fromEnvironment()
{
    MergeSettings settings;
    settings.merge = Environment::text("MIRVANE_MERGE");
    settings.mergeAlways = Environment::text("MIRVANE_MERGE_ALWAYS");
    settings.idleUnloadSeconds = Environment::text("MIRVANE_MERGE_IDLE_UNLOAD_S");
    settings.cacheMegabytes = Environment::text("MIRVANE_MLX_CACHE_MB");
    return settings;
}

bool MergeSettings::isEnabled(const UserDefaults* defaults) const
{
    if (merge)
        return !(*merge == QLatin1String("0") || merge->toLower() == QLatin1String("off"));
    if (!defaults)
        return false;
    return defaults->boolean(FormattingSettingsKeys::mergeEnabled).valueOr(false);
}

bool MergeSettings::gateDisabled() const
{
    return mergeAlways && *mergeAlways == QLatin1String("1");
}

double MergeSettings::idleUnloadSecondsValue() const
{
    if (!idleUnloadSeconds)
        return kDefaultIdleUnloadSeconds;
    const std::optional<double> value = Environment::parseNumber(*idleUnloadSeconds);
    // The finite check matters because a parsed infinity or NaN would otherwise reach the idle
    // timer as a delay.
    if (!value || !std::isfinite(*value))
        return kDefaultIdleUnloadSeconds;
    return *value;
}

qint64 MergeSettings::cacheLimitBytes() const
{
    if (!cacheMegabytes)
        return kDefaultCacheBytes;
    bool ok = false;
    const QString text = *cacheMegabytes;
    const qint64 megabytes = text.toLongLong(&ok, 10);
    // Padding disqualifies the number: " 64" gives the 128 MB default, while "64" gives 67,108,864
    // bytes.
    if (!ok || text.trimmed() != text)
        return kDefaultCacheBytes;
    if (megabytes <= 0)
        return 0;
    // Above 8,796,093,022,207 megabytes the multiplication below would overflow qint64, so the
    // limit is tested by division first.
    if (megabytes > std::numeric_limits<qint64>::max() / kMegabyte)
        return kDefaultCacheBytes;
    return megabytes * kMegabyte;
}
