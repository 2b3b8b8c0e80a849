/*
 * Keeps the autostart entry that makes the desktop start mirvane at login. setEnabled() writes or
 * removes the file and then asks isEnabled(), which reads it back from disk, so the reported state
 * is the one found there. applyFirstRunDefault() goes through the same path and records its
 * success in the user defaults.
 */
#include "App/LaunchAtLogin.h"

#include "App/AppSettingsKeys.h"
#include "App/DesktopExecArgument.h"
#include "Platform/Foundation/InstallLocation.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace LaunchAtLogin {

QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/mirvane.desktop");
}

QByteArray entryText(const QString& executable)
{
    const QString exec = desktopExecArgument(executable);
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=mirvane\nComment=Push-to-talk dictation\n"
                          "Exec=%1\nIcon=mirvane\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
        .arg(exec)
        .toUtf8();
}

bool isEnabled()
{
    const QString path = entryPath();
    if (!QFileInfo::exists(path))
        return false;
    // The entry is read as an INI file. Desktops may switch an entry off by a key instead of
    // deleting it, so the file's existence is not enough; a missing key counts as on.
    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    const bool hidden = entry.value(QStringLiteral("Hidden")).toString() == QLatin1String("true");
    const bool disabled = entry.value(QStringLiteral("X-GNOME-Autostart-enabled")).toString() == QLatin1String("false");
    return !hidden && !disabled;
}

bool setEnabled(bool enabled, const QString& executable)
{
    const QString path = entryPath();
    QString error;
    if (enabled) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QSaveFile replaces the old entry only at commit(), and the whole text is new, so a
        // Hidden=true left in it goes too.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(entryText(executable)) < 0 || !file.commit())
            error = file.errorString();
    } else if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.remove())
            error = file.errorString();
    }
    const bool on = isEnabled();
    if (on != enabled) {
        QString line = QStringLiteral("⚠️ start at login %1 did not take — still %2")
                           .arg(enabled ? QStringLiteral("register") : QStringLiteral("unregister"),
                               on ? QStringLiteral("on") : QStringLiteral("off"));
        if (!error.isEmpty())
            line += QStringLiteral(" — ") + error;
        mlog(line);
    } else {
        mlog(QStringLiteral("🔁 start at login → ") + (on ? QStringLiteral("on") : QStringLiteral("off")));
    }
    return on;
}

void applyFirstRunDefault(UserDefaults& defaults)
{
    if (defaults.boolean(AppSettingsKeys::launchAtLoginDidEnableOnce).optional().value_or(false))
        return;
    const InstallLocation location = currentInstallLocation();
    const QString executable = runningExecutablePath();
    if (location != InstallLocation::applications) {
        mlog(QStringLiteral("🔁 not adding a login item unasked — running from %1: %2 (the menu item still works)")
                 .arg(toString(location), executable));
        return;
    }
    // The marker is set only after success, so a failed attempt is repeated at the next launch, as
    // is one skipped for its location. Once it is set, a login item the user turned off is not
    // turned on again here.
    if (setEnabled(true, executable))
        defaults.setBoolean(AppSettingsKeys::launchAtLoginDidEnableOnce, true);
}

} // namespace LaunchAtLogin
