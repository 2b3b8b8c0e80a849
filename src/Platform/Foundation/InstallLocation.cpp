#include "Platform/Foundation/InstallLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

bool isUnder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

} // namespace

QString toString(InstallLocation location)
{
    switch (location) {
    case InstallLocation::applications:
        return QStringLiteral("applications");
    case InstallLocation::dmg:
        return QStringLiteral("dmg");
    case InstallLocation::downloads:
        return QStringLiteral("downloads");
    case InstallLocation::other:
        break;
    }
    return QStringLiteral("other");
}

InstallLocation installLocationOf(const QString& executablePath, const QString& home, const QString& downloads)
{
    // An AppImage runs from its own mount (".mount_<name>" in the temporary folder), whose
    // tree holds a usr/ of its own, so it is tested first.
    if (executablePath.contains(QLatin1String("/.mount_")))
        return InstallLocation::dmg;
    const QString userPrefix = home.isEmpty() ? QString() : home + QStringLiteral("/.local");
    if (isUnder(executablePath, QStringLiteral("/usr")) || isUnder(executablePath, userPrefix))
        return InstallLocation::applications;
    if (executablePath.contains(QLatin1String("/Downloads/")) || isUnder(executablePath, downloads))
        return InstallLocation::downloads;
    return InstallLocation::other;
}

QString runningExecutablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

InstallLocation currentInstallLocation()
{
    const QString executable = runningExecutablePath();
    const QString home = QDir::homePath();
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Without a configured download folder Qt answers with the home folder itself.
    if (downloads == home)
        downloads.clear();
    return installLocationOf(executable, home, downloads);
}
