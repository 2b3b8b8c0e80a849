/*
 * Moves the unreadable part of a stored list to a free companion key and leaves the readable
 * entries under the list's own key.
 */
#include "Engine/Vocabulary/StoredList.h"

#include "Engine/Vocabulary/VocabularySettingsKeys.h"
#include "Platform/Foundation/Log.h"

namespace StoredList {

void setAside(UserDefaults& defaults, const QString& key, const QJsonValue& unreadable, const QJsonArray& kept,
    const QString& what)
{
    // Earlier copies stay untouched: with ".corrupt" taken, ".corrupt-2" is tried next.
    int copy = 1;
    while (defaults.contains(VocabularySettingsKeys::corruptCopy(key, copy)))
        ++copy;
    const QString copyKey = VocabularySettingsKeys::corruptCopy(key, copy);
    // The copy is stored before the original is overwritten, so the unreadable part is under one
    // of the keys throughout.
    defaults.setJson(copyKey, unreadable);
    defaults.setJson(key, kept);
    const QString part = unreadable.isArray()
        ? QStringLiteral("%1 unreadable entries are kept under %2, the other %3 are used")
              .arg(unreadable.toArray().size())
              .arg(copyKey)
              .arg(kept.size())
        : QStringLiteral("it is no list; starting empty, it is kept under %1").arg(copyKey);
    mlog(QStringLiteral("✗ stored %1 could not be read: %2").arg(what, part));
}

} // namespace StoredList
