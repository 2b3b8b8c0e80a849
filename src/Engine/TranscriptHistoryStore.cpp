#include "Engine/TranscriptHistoryStore.h"

#include "Engine/EngineSettingsKeys.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

TranscriptHistoryStore::TranscriptHistoryStore(
    UserDefaults& defaults, Clock& clock, const QString& folder, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_filePath(folder + QStringLiteral("/history.json"))
{
    QDir().mkpath(folder);
    load();
}

TranscriptHistoryStore::~TranscriptHistoryStore() = default;

void TranscriptHistoryStore::load()
{
    const JsonFile::ReadResult file = JsonFile::read(m_filePath);
    if (file.status == JsonFile::ReadStatus::missing)
        return;
    QList<TranscriptEntry> loaded;
    bool readable = file.status == JsonFile::ReadStatus::ok && file.document.isArray();
    if (readable) {
        for (const QJsonValue& value : file.document.array()) {
            const auto entry = TranscriptEntry::fromJson(value);
            if (!entry) {
                readable = false;
                break;
            }
            loaded.append(*entry);
        }
    }
    // One bad entry makes the whole file unreadable; the file stays where it is until the
    // store would replace it.
    if (!readable) {
        m_fileUnreadable = true;
        return;
    }
    m_entries = loaded;
}

void TranscriptHistoryStore::add(
    const QString& text, const std::optional<QString>& appBundleID, const std::optional<QString>& appName)
{
    if (!m_defaults.boolean(EngineSettingsKeys::historyEnabled).valueOr(false))
        return;
    const QString trimmed = Text::trimmedWhitespaceAndNewlines(text);
    if (trimmed.isEmpty())
        return;
    m_entries.prepend({QUuid::createUuid(), trimmed, m_clock.now(), appBundleID, appName});
    if (m_entries.size() > capacity)
        m_entries.resize(capacity);
    save();
    Q_EMIT entriesChanged();
}

void TranscriptHistoryStore::clear()
{
    const bool hadEntries = !m_entries.isEmpty();
    m_entries.clear();
    deleteFile();
    if (hadEntries)
        Q_EMIT entriesChanged();
}

void TranscriptHistoryStore::remove(const QUuid& id)
{
    const qsizetype removed = m_entries.removeIf([&](const TranscriptEntry& entry) { return entry.id == id; });
    if (m_entries.isEmpty())
        deleteFile();
    else
        save();
    if (removed > 0)
        Q_EMIT entriesChanged();
}

void TranscriptHistoryStore::save()
{
    if (!unreadableFileMovedAside())
        return;
    QJsonArray array;
    for (const TranscriptEntry& entry : std::as_const(m_entries))
        array.append(entry.toJson());
    // A failed write leaves the old file; the next successful one replaces it whole.
    QString error;
    if (!JsonFile::writeAtomically(m_filePath, JsonCoding::compact(QJsonDocument(array)),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error))
        mlog(QStringLiteral("✗ could not save the history: %1").arg(error));
}

void TranscriptHistoryStore::deleteFile()
{
    if (!unreadableFileMovedAside())
        return;
    QFile::remove(m_filePath);
}

bool TranscriptHistoryStore::unreadableFileMovedAside()
{
    if (!m_fileUnreadable)
        return true;
    if (QFile::exists(m_filePath) && JsonFile::moveAside(m_filePath).isEmpty())
        return false;
    m_fileUnreadable = false;
    return true;
}
