#include "Engine/Transcription/BundledModels.h"

#include "Platform/Foundation/FileLock.h"
#include "Platform/Foundation/FileTree.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/ModelHub/ModelFolderRecord.h"
#include "Platform/Speech/SpeechEngine.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QMap>

#include <optional>

namespace BundledModels {

namespace {

const QString kModelFile = QStringLiteral("model.bin");
// What an older setup recorded of model.bin alone: "<source> <SHA-256> [<size>]". Setup now
// records every file in ModelFolderRecord's ".files".
const QString kModelRecordFile = QStringLiteral(".verified");
// This program's verdicts, a line per file: "<size> <ctime ns> <inode> <hashed at, s> <SHA-256>
// <path>". A verdict holds while the file's size, inode change time and inode stay; every write
// or replacement changes one of them, whatever the file's modification time says. Bit rot changes
// none, so a verdict older than a week is taken again.
const QString kVerdictFile = QStringLiteral(".checked");
constexpr qint64 kRehashSeconds = 7 * 24 * 3600;

struct Expected
{
    QString path;
    QByteArray digest;
    std::optional<qint64> size;
};

std::optional<QList<Expected>> readRecord(const QString& folder)
{
    if (const std::optional<ModelFolderRecord> record = ModelFolderRecord::read(folder)) {
        QList<Expected> expected;
        for (const ModelFolderRecord::Entry& entry : record->files)
            expected.append({entry.path, entry.sha256, std::nullopt});
        return expected;
    }
    const auto bytes = JsonFile::readBytes(folder + QLatin1Char('/') + kModelRecordFile);
    if (!bytes)
        return std::nullopt;
    const QList<QByteArray> fields = bytes->simplified().split(' ');
    if (fields.size() < 2 || fields[1].size() != 64)
        return std::nullopt;
    Expected model {kModelFile, fields[1].toLower(), std::nullopt};
    bool isNumber = false;
    if (fields.size() > 2)
        model.size = fields[2].toLongLong(&isNumber);
    if (fields.size() > 2 && !isNumber)
        return std::nullopt;
    return QList<Expected> {model};
}

// The verdicts kept in the folder: path → (identity, hashed at, SHA-256).
struct Verdict
{
    QByteArray identity;
    qint64 hashedAt = 0;
    QByteArray digest;
};

QMap<QString, Verdict> readVerdicts(const QString& folder)
{
    QMap<QString, Verdict> verdicts;
    const QByteArray bytes = JsonFile::readBytes(folder + QLatin1Char('/') + kVerdictFile).value_or(QByteArray());
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 6)
            continue;
        const QString path = QString::fromUtf8(line.mid(fields.mid(0, 5).join(' ').size() + 1));
        verdicts.insert(path, Verdict {fields.mid(0, 3).join(' '), fields[3].toLongLong(), fields[4]});
    }
    return verdicts;
}

void writeVerdicts(const QString& folder, const QMap<QString, Verdict>& verdicts)
{
    QByteArray text;
    for (auto verdict = verdicts.cbegin(); verdict != verdicts.cend(); ++verdict)
        text += verdict->identity + ' ' + QByteArray::number(verdict->hashedAt) + ' ' + verdict->digest + ' '
            + verdict.key().toUtf8() + '\n';
    JsonFile::writeAtomically(folder + QLatin1Char('/') + kVerdictFile, text);
}

// Whether every recorded file of the folder is the one the record names. A file is hashed once
// per version of it (and again after a week): the verdict is kept beside it.
bool matchesRecord(const QString& folder, const QList<Expected>& record, QString* mismatch)
{
    QMap<QString, Verdict> verdicts = readVerdicts(folder);
    bool changed = false;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    bool matches = true;
    for (const Expected& expected : record) {
        const QString path = folder + QLatin1Char('/') + expected.path;
        const std::optional<QByteArray> current = ModelFolderRecord::fileIdentity(path);
        if (!current) {
            *mismatch = QStringLiteral("no %1").arg(expected.path);
            matches = false;
            break;
        }
        const qint64 size = QFileInfo(path).size();
        if (expected.size && size != *expected.size) {
            *mismatch = QStringLiteral("%1: %2 bytes, %3 recorded").arg(expected.path).arg(size).arg(*expected.size);
            matches = false;
            break;
        }
        const auto known = verdicts.constFind(expected.path);
        if (known != verdicts.cend() && known->identity == *current && known->digest == expected.digest
            && now - known->hashedAt < kRehashSeconds && known->hashedAt <= now)
            continue;
        QString error;
        const QByteArray digest = ModelFolderRecord::sha256Of(path, &error);
        if (digest.isEmpty()) {
            *mismatch = QStringLiteral("%1 unreadable").arg(expected.path);
            matches = false;
            break;
        }
        if (digest != expected.digest) {
            *mismatch = QStringLiteral("%1: SHA-256 differs").arg(expected.path);
            matches = false;
            break;
        }
        verdicts.insert(expected.path, Verdict {*current, now, digest});
        changed = true;
    }
    if (changed)
        writeVerdicts(folder, verdicts);
    return matches;
}

enum class CachedCopy { usable, missing, mismatched };

// What the engine may load from: any folder when nothing was recorded, else one that matches.
CachedCopy cachedCopy(const QString& folder, const std::optional<QList<Expected>>& record, QString* mismatch)
{
    const QFileInfo existing(folder);
    if (!existing.exists() && !existing.isSymLink())
        return CachedCopy::missing;
    return !record || matchesRecord(folder, *record, mismatch) ? CachedCopy::usable : CachedCopy::mismatched;
}

// Copies into a staging folder and moves it into place, all under the cache's lock that every
// process copying into it takes: no one else's staging folder is touched, and a winner's copy is
// checked and kept rather than copied again.
bool seed(
    const QFileInfo& source, const QString& cacheRoot, const std::optional<QList<Expected>>& record, QString* error)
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
        const std::optional<QList<Expected>> record = readRecord(entry.filePath());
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
