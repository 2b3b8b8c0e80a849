/*
 * Forwards to LaunchAtLogin, with /proc/self/exe resolved to the running program's path for the
 * new entry.
 */
#include "App/LaunchAtLoginItem.h"

#include "App/LaunchAtLogin.h"

#include <QFileInfo>

bool LaunchAtLoginItem::isEnabled() const
{
    return LaunchAtLogin::isEnabled();
}

bool LaunchAtLoginItem::setEnabled(bool enabled)
{
    return LaunchAtLogin::setEnabled(enabled, QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
}
