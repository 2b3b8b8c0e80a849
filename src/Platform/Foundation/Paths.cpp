#include "Platform/Foundation/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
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

// Makes the folder with mode 0700 when it is missing, then checks without following links that
// it is a folder of this user's that nobody else may enter. The reason, when it is not.
QString privateFolderProblem(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return QString::fromLocal8Bit(std::strerror(errno));
    struct stat info
    { };
    if (lstat(name.constData(), &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("not a folder");
    if (info.st_uid != geteuid())
        return QStringLiteral("owned by user %1").arg(info.st_uid);
    if ((info.st_mode & 077) != 0)
        return QStringLiteral("mode %1").arg(info.st_mode & 0777, 4, 8, QLatin1Char('0'));
    return {};
}

// The share folder of the install that holds this executable ("/usr/bin/mirvane": "/usr/share").
QString installedData()
{
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QDir::cleanPath(
        QFileInfo(executable).absolutePath() + QLatin1Char('/') + QStringLiteral(MIRVANE_DATADIR_FROM_BINDIR));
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

QString runtime(QString* problem)
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool shared = base.isEmpty() || !QDir::isAbsolutePath(base);
    // In the shared temporary folder anyone may have made the fixed name first. Another name
    // would not be found by the next launch, which would then run as a second instance.
    if (shared)
        base = QDir::tempPath() + QStringLiteral("/mirvane-%1").arg(getuid());
    const QString folder = base + QStringLiteral("/mirvane");
    if (!shared)
        QDir().mkpath(base);
    QString unusable = base;
    QString reason = shared ? privateFolderProblem(base) : QString();
    if (reason.isEmpty()) {
        unusable = folder;
        reason = privateFolderProblem(folder);
    }
    if (reason.isEmpty())
        return folder;
    if (problem)
        *problem = QStringLiteral("the runtime folder %1 is not ours alone (%2) — remove it, or start Mirvane in a "
                                  "session that sets XDG_RUNTIME_DIR")
                       .arg(unusable, reason);
    return {};
}

QString resources()
{
    const QString overridden = qEnvironmentVariable("MIRVANE_RESOURCES_DIR");
    if (!overridden.isEmpty())
        return overridden;
    const QString staged = QStringLiteral(MIRVANE_RESOURCES_BUILD_DIR);
    if (QDir(staged).exists())
        return staged;
    return installedData() + QStringLiteral("/mirvane");
}

} // namespace Paths
