#pragma once

#include "Engine/TranscriptEntry.h"
#include "Platform/Foundation/StoreFile.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class Clock;
class UserDefaults;

// The most recent dictations, newest first, kept in "history.json" while the user has history
// saving switched on. An empty history is the absence of the file. Main thread only.
class TranscriptHistoryStore : public QObject
{
    Q_OBJECT

public:
    static constexpr int capacity = 50;

    // Loads `folder`/history.json. A file that cannot be read or holds one bad entry leaves the
    // history empty and is moved aside at once.
    explicit TranscriptHistoryStore(
        UserDefaults& defaults, Clock& clock, const QString& folder, QObject* parent = nullptr);
    ~TranscriptHistoryStore() override;
    Q_DISABLE_COPY(TranscriptHistoryStore)

    const QList<TranscriptEntry>& entries() const { return m_entries; }
    const QString& filePath() const { return m_file.path(); }
    // Why the file did not keep this store's state, for the page that shows it (StoreFile::problem).
    const QString& fileProblem() const { return m_file.problem(); }
    // Writes the state again when the last write failed; quitting calls it.
    void saveIfBehind();

    // Records a dictation when saving is on and the trimmed text is not empty. The application
    // fields come from the dictation's target (its browser host is not kept).
    void add(const QString& text, const std::optional<QString>& appBundleID = std::nullopt,
        const std::optional<QString>& appName = std::nullopt);
    // Empties the history and deletes the file, whether or not saving is on.
    void clear();
    // Removes every entry with this id, whether or not saving is on.
    void remove(const QUuid& id);

Q_SIGNALS:
    void entriesChanged();
    // After fileProblem() changed.
    void fileProblemChanged();

private:
    bool load(const QJsonDocument& document);
    void save();

    UserDefaults& m_defaults;
    Clock& m_clock;
    StoreFile m_file;
    QList<TranscriptEntry> m_entries;
};
