#pragma once

#include "Engine/Vocabulary/CustomWord.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <mutex>

class UserDefaults;

// The user's custom words, kept in the user defaults. Readers on any thread take snapshots;
// changes come from the main thread. The store announces nothing: editors re-read after each
// change, and the booster watches the version.
class CustomVocabularyStore
{
public:
    struct VersionedSnapshot
    {
        QList<CustomWord> words;
        // 0 at every start, one more for every change (also one that changed nothing).
        qint64 version = 0;
    };

    // Loads the list, removes the old on/off switch and applies the seeding rounds not yet
    // applied. A stored list that cannot be read starts the store empty and skips seeding.
    explicit CustomVocabularyStore(UserDefaults& defaults);
    Q_DISABLE_COPY(CustomVocabularyStore)

    QList<CustomWord> snapshot() const;
    VersionedSnapshot versionedSnapshot() const;

    // Checks nothing: callers refuse empty spellings.
    void add(const CustomWord& word);
    // Replaces the first entry with the same id; without one the list stays as it is but is
    // still saved and counted.
    void update(const CustomWord& word);
    // Removes every entry with that id.
    void remove(const QUuid& id);

    // Each round is the spellings a new installation receives, offered once per installation.
    static const QList<QStringList>& seedRounds();

private:
    // NOTE: the change runs under the lock, so it must not call back into the store.
    void mutate(const std::function<void(QList<CustomWord>&)>& change);
    std::optional<QList<CustomWord>> seeding(const QList<CustomWord>& loaded) const;

    UserDefaults& m_defaults;
    mutable std::mutex m_mutex;
    QList<CustomWord> m_words;
    qint64 m_version = 0;
};
