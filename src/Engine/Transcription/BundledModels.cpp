#include "Engine/Transcription/BundledModels.h"

#include "Platform/Foundation/FileTree.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Speech/SpeechEngine.h"

#include <QDir>
#include <QFileInfo>

namespace BundledModels {

namespace {

// The copy is made under a staging name and moved last, so the engine never finds a
// half-copied model under the name it looks for.
bool copyThroughStaging(
    const QString& source, const QString& cacheRoot, const QString& staging, const QString& target, QString* error)
{
    if (!QDir().mkpath(cacheRoot)) {
        *error = QStringLiteral("couldn't create the folder “%1”").arg(cacheRoot);
        return false;
    }
    FileTree::remove(staging);
    if (!FileTree::copy(source, staging, error))
        return false;
    if (!QDir().rename(staging, target)) {
        *error = QStringLiteral("couldn't move “%1” to “%2”").arg(staging, target);
        return false;
    }
    return true;
}

} // namespace

void seedCacheIfNeeded()
{
    const QDir bundledRoot(Paths::resources() + QStringLiteral("/Models"));
    const QString cacheRoot = SpeechEngine::cacheRoot();
    if (!bundledRoot.exists())
        return;
    const QFileInfoList entries
        = bundledRoot.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!entry.isDir())
            continue;
        const QString name = entry.fileName();
        const QString target = cacheRoot + QLatin1Char('/') + name;
        const QFileInfo existing(target);
        if (existing.exists() || existing.isSymLink())
            continue;
        const QString staging = cacheRoot + QStringLiteral("/.seeding-") + name;
        QString error;
        if (copyThroughStaging(entry.filePath(), cacheRoot, staging, target, &error)) {
            mlog(QStringLiteral("📦 seeded bundled model '%1' → cache (offline-ready)").arg(name));
        } else {
            FileTree::remove(staging);
            mlog(QStringLiteral("⚠︎ couldn't seed bundled model '%1': %2 — will download on demand")
                     .arg(name, error));
        }
    }
}

} // namespace BundledModels
