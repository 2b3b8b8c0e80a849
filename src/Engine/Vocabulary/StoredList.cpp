#include "Engine/Vocabulary/StoredList.h"

#include "Engine/Vocabulary/VocabularySettingsKeys.h"
#include "Platform/Foundation/Log.h"

namespace StoredList {

void keepUnreadable(UserDefaults& defaults, const QString& key, const QJsonValue& value, const QString& what)
{
    const QString copyKey = VocabularySettingsKeys::corruptCopy(key);
    defaults.setJson(copyKey, value);
    mlog(QStringLiteral("✗ stored %1 could not be read; starting empty, the stored list is kept under %2")
             .arg(what, copyKey));
}

} // namespace StoredList
