#include "Engine/Transcription/BundledModels.h"

#include "Platform/Foundation/FileLock.h"
#include "Platform/Foundation/FileTree.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Speech/SpeechEngine.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace BundledModels {

namespace {

const QString kModelFile = QStringLiteral("model.bin");
// What setup found when it verified the weights: "<source> <SHA-256> [<size>]".
const QString kRecordFile = QStringLiteral(".verified");
// This program's verdict on model.bin: "<size> <modified, ms since the epoch> <SHA-256>".
const QString kVerdictFile = QStringLiteral(".checked");

struct Record
{
    QByteArray digest;
    std::optional<qint64> size;
};

std::optional<Record> readRecord(const QString& folder)
{
    const auto bytes = JsonFile::readBytes(folder + QLatin1Char('/') + kRecordFile);
    if (!bytes)
        return std::nullopt;
    const QList<QByteArray> fields = bytes->simplified().split(' ');
    if (fields.size() < 2 || fields[1].size() != 64)
        return std::nullopt;
    Record record {fields[1].toLower(), std::nullopt};
    bool isNumber = false;
    if (fields.size() > 2)
        record.size = fields[2].toLongLong(&isNumber);
    if (fields.size() > 2 && !isNumber)
        return std::nullopt;
    return record;
}

QByteArray verdictFor(const QFileInfo& model, const QByteArray& digest)
{
    return QByteArray::number(model.size()) + ' ' + QByteArray::number(model.lastModified().toMSecsSinceEpoch()) + ' '
        + digest + '\n';
}

// Whether the folder's model.bin is the one the record names. The 145 MB hash is taken once per
// version of the file: the verdict is kept beside it, keyed by its size and modification time,
// and a later start reads only those.
bool matchesRecord(const QString& folder, const Record& record, QString* mismatch)
{
    const QFileInfo model(folder + QLatin1Char('/') + kModelFile);
    if (!model.isFile()) {
        *mismatch = QStringLiteral("no %1").arg(kModelFile);
        return false;
    }
    if (record.size && model.size() != *record.size) {
        *mismatch = QStringLiteral("%1 bytes, %2 recorded").arg(model.size()).arg(*record.size);
        return false;
    }
    const QString verdictPath = folder + QLatin1Char('/') + kVerdictFile;
    if (JsonFile::readBytes(verdictPath) == verdictFor(model, record.digest))
        return true;
    QFile file(model.filePath());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        *mismatch = QStringLiteral("%1 unreadable").arg(kModelFile);
        return false;
    }
    if (hash.result().toHex() != record.digest) {
        *mismatch = QStringLiteral("SHA-256 differs");
        return false;
    }
    JsonFile::writeAtomically(verdictPath, verdictFor(model, record.digest));
    return true;
}

enum class CachedCopy { usable, missing, mismatched };

// What the engine may load from: any folder when nothing was recorded, else one that matches.
CachedCopy cachedCopy(const QString& folder, const std::optional<Record>& record, QString* mismatch)
{
    const QFileInfo existing(folder);
    if (!existing.exists() && !existing.isSymLink())
        return CachedCopy::missing;
    return !record || matchesRecord(folder, *record, mismatch) ? CachedCopy::usable : CachedCopy::mismatched;
}

// Copies into a staging folder and moves it into place, all under the cache's lock that every
// process copying into it takes: no one else's staging folder is touched, and a winner's copy is
// checked and kept rather than copied again.
bool seed(const QFileInfo& source, const QString& cacheRoot, const std::optional<Record>& record, QString* error)
{
    if (!QDir().mkpath(cacheRoot)) {
        *error = QStringLiteral("couldn't create the folder “%1”").arg(cacheRoot);
        return false;
    }
    const QString name = source.fileName();
    const FileLock lock(cacheRoot + QStringLiteral("/.lock"));
    if (!lock.isHeld()) {
        *error = lock.error();
        return false;
    }
    const QString target = cacheRoot + QLatin1Char('/') + name;
    QString mismatch;
    if (cachedCopy(target, record, &mismatch) == CachedCopy::usable)
        return true;
    const QString staging = cacheRoot + QStringLiteral("/.seeding-") + name;
    const QString replaced = cacheRoot + QStringLiteral("/.replaced-") + name;
    FileTree::remove(staging);
    FileTree::remove(replaced);
    const auto fail = [&](const QString& reason) {
        FileTree::remove(staging);
        *error = reason;
        return false;
    };
    if (!FileTree::copy(source.filePath(), staging, error))
        return fail(*error);
    if (record && !matchesRecord(staging, *record, &mismatch))
        return fail(QStringLiteral("the shipped copy does not match its record (%1)").arg(mismatch));
    const QFileInfo existing(target);
    if ((existing.exists() || existing.isSymLink()) && !QDir().rename(target, replaced))
        return fail(QStringLiteral("couldn't move “%1” aside").arg(target));
    if (!QDir().rename(staging, target))
        return fail(QStringLiteral("couldn't move “%1” to “%2”").arg(staging, target));
    FileTree::remove(replaced);
    mlog(QStringLiteral("📦 seeded bundled model '%1' → cache (offline-ready)").arg(name));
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
        const std::optional<Record> record = readRecord(entry.filePath());
        const QString target = cacheRoot + QLatin1Char('/') + name;
        QString mismatch;
        const CachedCopy cached = cachedCopy(target, record, &mismatch);
        if (cached == CachedCopy::usable)
            continue;
        if (cached == CachedCopy::mismatched)
            mlog(QStringLiteral("⚠︎ cached model '%1' does not match what setup verified (%2) — seeding it again")
                     .arg(name, mismatch));
        QString error;
        if (!seed(entry, cacheRoot, record, &error))
            mlog(QStringLiteral("⚠︎ couldn't seed bundled model '%1': %2 — will download on demand")
                     .arg(name, error));
    }
}

} // namespace BundledModels
