#pragma once

#include "Engine/Vocabulary/TextShortcut.h"

#include <QList>
#include <functional>
#include <mutex>

class UserDefaults;

// The user's text shortcuts, kept in the user defaults. Readers on any thread take snapshots;
// changes come from the main thread. The store announces nothing.
class TextShortcutStore
{
public:
    // A stored list that cannot be read starts the store empty.
    explicit TextShortcutStore(UserDefaults& defaults);
    Q_DISABLE_COPY(TextShortcutStore)

    QList<TextShortcut> snapshot() const;

    // Checks nothing: callers refuse empty texts.
    void add(const TextShortcut& shortcut);
    // Removes every shortcut with that id; saves also when nothing was removed.
    void remove(const QUuid& id);

private:
    // NOTE: the change runs under the lock, so it must not call back into the store.
    void mutate(const std::function<void(QList<TextShortcut>&)>& change);

    UserDefaults& m_defaults;
    mutable std::mutex m_mutex;
    QList<TextShortcut> m_shortcuts;
};
