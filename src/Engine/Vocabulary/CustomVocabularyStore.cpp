/*
 * Holds the user's custom words in memory and writes the whole list to the user defaults after
 * each change. The constructor loads the list and adds the built-in words that this installation
 * has not been offered yet. Edits all pass through mutate(), which changes the list and its
 * version under the lock that the snapshots take too.
 */
#include "Engine/Vocabulary/CustomVocabularyStore.h"

#include "Engine/Vocabulary/StoredList.h"
#include "Engine/Vocabulary/VocabularySettingsKeys.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QSet>
#include <algorithm>

using namespace VocabularySettingsKeys;

CustomVocabularyStore::CustomVocabularyStore(UserDefaults& defaults)
    : m_defaults(defaults)
{
    StoredList::Loaded<CustomWord> loaded
        = StoredList::load<CustomWord>(defaults, customWords, QStringLiteral("custom words"));
    defaults.remove(customWordsEnabled);
    // An unreadable list is neither seeded nor marked as seeded, so the rounds are offered again
    // at a later start.
    if (loaded.status != StoredList::Status::unreadable) {
        if (std::optional<QList<CustomWord>> seeded = seeding(loaded.items)) {
            defaults.setJson(customWords, StoredList::encode(*seeded));
            loaded.items = std::move(*seeded);
        }
        // Written after the words, so a stop in between only repeats the round, and the words
        // already there are skipped. Once the count is stored, a built-in word the user deletes
        // does not come back.
        defaults.setInteger(customWordsSeedVersion, seedRounds().size());
    }
    m_words = std::move(loaded.items);
}

const QList<QStringList>& CustomVocabularyStore::seedRounds()
{
    // The number of rounds is what gets stored, so a new word needs a round of its own at the end;
    // added to an old round, it would not reach installations that already had that round.
    static const QList<QStringList> rounds {{QStringLiteral("Mirvane")}};
    return rounds;
}

QList<CustomWord> CustomVocabularyStore::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_words;
}

CustomVocabularyStore::VersionedSnapshot CustomVocabularyStore::versionedSnapshot() const
{
    // List and version are read under one lock, so the version belongs to exactly this list.
    std::lock_guard lock(m_mutex);
    return {m_words, m_version};
}

void CustomVocabularyStore::add(const CustomWord& word)
{
    mutate([&word](QList<CustomWord>& words) { words.append(word); });
}

void CustomVocabularyStore::update(const CustomWord& word)
{
    mutate([&word](QList<CustomWord>& words) {
        const auto found
            = std::find_if(words.begin(), words.end(), [&word](const CustomWord& w) { return w.id == word.id; });
        // An unknown id leaves the list as it was, though mutate() still raises the version and
        // writes.
        if (found != words.end())
            *found = word;
    });
}

void CustomVocabularyStore::remove(const QUuid& id)
{
    mutate([&id](QList<CustomWord>& words) { words.removeIf([&id](const CustomWord& w) { return w.id == id; }); });
}

void CustomVocabularyStore::mutate(const std::function<void(QList<CustomWord>&)>& change)
{
    QList<CustomWord> copy;
    {
        std::lock_guard lock(m_mutex);
        change(m_words);
        ++m_version;
        // The copy lets the encoding and the write happen after the lock is released, so readers
        // do not wait for them.
        copy = m_words;
    }
    m_defaults.setJson(customWords, StoredList::encode(copy));
}

std::optional<QList<CustomWord>> CustomVocabularyStore::seeding(const QList<CustomWord>& loaded) const
{
    const qsizetype roundCount = seedRounds().size();
    // A negative count can only come from an edit outside the program; it offers every round.
    const qsizetype applied = std::max<qint64>(0, m_defaults.integer(customWordsSeedVersion).valueOr(0));
    if (applied >= roundCount)
        return std::nullopt;

    // Compared in lower case, so a user's own "mirvane" keeps the built-in "Mirvane" from being
    // added beside it.
    QSet<QString> known;
    for (const CustomWord& word : loaded)
        known.insert(Text::lowercased(word.canonical));
    QList<CustomWord> extended = loaded;
    for (qsizetype round = applied; round < roundCount; ++round) {
        for (const QString& spelling : seedRounds().at(round)) {
            const QString lower = Text::lowercased(spelling);
            if (known.contains(lower))
                continue;
            known.insert(lower);
            extended.append(CustomWord::make(spelling));
        }
    }
    // With nothing added the caller skips rewriting the list but still stores the round count.
    if (extended.size() == loaded.size())
        return std::nullopt;
    return extended;
}
