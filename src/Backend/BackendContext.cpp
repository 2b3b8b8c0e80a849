/*
 * Takes the build's version from a compile-time macro and cuts the system's version down to major
 * and minor with one shared pattern.
 */
#include "Backend/BackendContext.h"

#include "Platform/Foundation/Regex.h"

#include <QSysInfo>

namespace {

// "12" → "12.0", "22.04.3" → "22.04", "6.1.0-13-amd64" → "6.1"; empty when it does not start
// with a number.
QString majorMinor(const QString& version)
{
    static const Regex pattern(QStringLiteral("^(\\d+)(?:\\.(\\d+))?"));
    const auto match = pattern.firstMatch(version);
    if (!match)
        return {};
    const QString minor = match->captured(2);
    return match->captured(1) + QLatin1Char('.') + (minor.isEmpty() ? QStringLiteral("0") : minor);
}

} // namespace

namespace BackendContext {

QString appVersion()
{
    const QString version = QStringLiteral(MIRVANE_VERSION);
    return version.isEmpty() ? QStringLiteral("dev") : version;
}

QString osVersion()
{
    // Filled on the first call and reused afterwards. A release that does not start with a digit,
    // such as "rolling", gives an empty string and so falls back to the kernel version.
    static const QString version = [] {
        const QString product = majorMinor(QSysInfo::productVersion());
        return product.isEmpty() ? majorMinor(QSysInfo::kernelVersion()) : product;
    }();
    return version;
}

} // namespace BackendContext
