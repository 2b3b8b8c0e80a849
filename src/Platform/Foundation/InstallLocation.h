#pragma once

#include <QString>

// Where the running executable lives. The raw values are what logs and reports show.
enum class InstallLocation {
    // Installed: under /usr or ~/.local.
    applications,
    // Run from a mounted AppImage.
    dmg,
    // In a Downloads folder.
    downloads,
    other,
};

QString toString(InstallLocation location);

// The classification of an executable path, given the home folder and the user's download
// folder (either may be empty).
InstallLocation installLocationOf(const QString& executablePath, const QString& home, const QString& downloads);
// The running executable's path, symbolic links resolved.
QString runningExecutablePath();
// The running executable's location, worked out afresh at every call.
InstallLocation currentInstallLocation();
