/*
 * Holds the shortcuts in memory behind a mutex and writes the whole list to the user defaults
 * after each change. Loading happens once, in the constructor; later reads are served from memory.
 */
#include "Engine/Vocabulary/TextShortcutStore.h"

#include "Engine/Vocabulary/StoredList.h"
#include "Engine/Vocabulary/VocabularySettingsKeys.h"
#include "Platform/Foundation/UserDefaults.h"

TextShortcutStore::TextShortcutStore(UserDefaults& defaults)
    : m_defaults(defaults)
    , m_shortcuts(StoredList::load<TextShortcut>(
          defaults, VocabularySettingsKeys::textShortcuts, QStringLiteral("text shortcuts"))
                      .items)
{
}

QList<TextShortcut> TextShortcutStore::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_shortcuts;
}

void TextShortcutStore::add(const TextShortcut& shortcut)
{
    mutate([&shortcut](QList<TextShortcut>& shortcuts) { shortcuts.append(shortcut); });
}

void TextShortcutStore::remove(const QUuid& id)
{
    mutate([&id](QList<TextShortcut>& shortcuts) {
        shortcuts.removeIf([&id](const TextShortcut& s) { return s.id == id; });
    });
}

// The list is copied under the lock but encoded and saved after its release, so readers do not
// wait for the save. The order of saves therefore relies on changes coming from one thread.
void TextShortcutStore::mutate(const std::function<void(QList<TextShortcut>&)>& change)
{
    QList<TextShortcut> copy;
    {
        std::lock_guard lock(m_mutex);
        change(m_shortcuts);
        copy = m_shortcuts;
    }
    m_defaults.setJson(VocabularySettingsKeys::textShortcuts, StoredList::encode(copy));
}
