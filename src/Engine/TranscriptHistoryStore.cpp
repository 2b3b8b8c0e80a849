/*
 * Keeps the history in memory and mirrors it to one JSON file, rewritten whole rather than edited.
 * Construction loads the file; add and remove then change the list, bring the file in line and
 * only after that emit entriesChanged. A failed write leaves the list ahead of the file, and
 * saveIfBehind tries again.
 */
#include "Engine/TranscriptHistoryStore.h"

#include "Engine/EngineSettingsKeys.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDir>
#include <QJsonArray>

TranscriptHistoryStore::TranscriptHistoryStore(
    UserDefaults& defaults, Clock& clock, const QString& folder, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_file(folder + QStringLiteral("/history.json"))
{
    QDir().mkpath(folder);
    // Nobody can be connected to the signal during construction, so a problem met while loading
    // has to be read from fileProblem().
    m_file.setOnProblemChanged([this] { Q_EMIT fileProblemChanged(); });
    m_file.load([this](const QJsonDocument& document) { return load(document); });
}

TranscriptHistoryStore::~TranscriptHistoryStore() = default;

bool TranscriptHistoryStore::load(const QJsonDocument& document)
{
    if (!document.isArray())
        return false;
    // Collected apart, so that a bad entry halfway through leaves m_entries untouched.
    QList<TranscriptEntry> loaded;
    for (const QJsonValue& value : document.array()) {
        const auto entry = TranscriptEntry::fromJson(value);
        // One bad entry makes the whole file unreadable.
        if (!entry)
            return false;
        loaded.append(*entry);
    }
    m_entries = loaded;
    return true;
}

void TranscriptHistoryStore::add(
    const QString& text, const std::optional<QString>& appBundleID, const std::optional<QString>& appName)
{
    // A setting without a value counts as off.
    if (!m_defaults.boolean(EngineSettingsKeys::historyEnabled).valueOr(false))
        return;
    const QString trimmed = Text::trimmedWhitespaceAndNewlines(text);
    if (trimmed.isEmpty())
        return;
    m_entries.prepend({QUuid::createUuid(), trimmed, m_clock.now(), appBundleID, appName});
    // New entries go in front, so a 51st pushes the oldest to the end, where the resize drops it.
    if (m_entries.size() > capacity)
        m_entries.resize(capacity);
    save();
    Q_EMIT entriesChanged();
}

void TranscriptHistoryStore::clear()
{
    // Taken before clearing: an already empty history emits nothing, yet its file is still
    // removed.
    const bool hadEntries = !m_entries.isEmpty();
    m_entries.clear();
    m_file.remove();
    if (hadEntries)
        Q_EMIT entriesChanged();
}

void TranscriptHistoryStore::remove(const QUuid& id)
{
    const qsizetype removed = m_entries.removeIf([&](const TranscriptEntry& entry) { return entry.id == id; });
    // The file is brought in line even when no entry matched; only the signal depends on a
    // removal.
    if (m_entries.isEmpty())
        m_file.remove();
    else
        save();
    if (removed > 0)
        Q_EMIT entriesChanged();
}

void TranscriptHistoryStore::save()
{
    QJsonArray array;
    for (const TranscriptEntry& entry : std::as_const(m_entries))
        array.append(entry.toJson());
    // A failed write leaves the old file (and says so); the next successful one replaces it whole.
    m_file.write(JsonCoding::compact(QJsonDocument(array)));
}

void TranscriptHistoryStore::saveIfBehind()
{
    if (!m_file.isBehind())
        return;
    if (m_entries.isEmpty())
        m_file.remove();
    else
        save();
}
