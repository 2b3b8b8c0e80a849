#include "Platform/Foundation/Paths.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

QString baseFolder(const char* variable, const QString& fallbackBelowHome)
{
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QLatin1Char('/') + fallbackBelowHome;
    return base;
}

QString ensured(const QString& path, QFile::Permissions permissions = {})
{
    QDir().mkpath(path);
    if (permissions)
        QFile::setPermissions(path, permissions);
    return path;
}

} // namespace

namespace Paths {

QString applicationSupport()
{
    return ensured(baseFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/mirvane"));
}

QString configuration()
{
    return ensured(baseFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/mirvane"));
}

QString cache()
{
    return ensured(baseFolder("XDG_CACHE_HOME", QStringLiteral(".cache")) + QStringLiteral("/mirvane"));
}

QString runtime()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QStringLiteral("/tmp/mirvane-%1").arg(getuid());
    return ensured(base + QStringLiteral("/mirvane"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString resources()
{
    const QString overridden = qEnvironmentVariable("MIRVANE_RESOURCES_DIR");
    if (!overridden.isEmpty())
        return overridden;
    const QString staged = QStringLiteral(MIRVANE_RESOURCES_BUILD_DIR);
    if (QDir(staged).exists())
        return staged;
    return QStringLiteral(MIRVANE_RESOURCES_INSTALL_DIR);
}

} // namespace Paths
