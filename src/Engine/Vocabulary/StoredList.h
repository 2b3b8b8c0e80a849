#pragma once

#include "Platform/Foundation/UserDefaults.h"

#include <QJsonArray>
#include <QList>

// A list of records kept as one JSON array in the user defaults, read strictly: one bad record
// makes the whole stored value unreadable.
namespace StoredList {

enum class Status { absent, unreadable, loaded };

template <typename T> struct Loaded
{
    Status status = Status::absent;
    QList<T> items;
};

// Copies an unreadable value to the key's ".corrupt" companion and logs it, before any save can
// write over the original.
void keepUnreadable(UserDefaults& defaults, const QString& key, const QJsonValue& value, const QString& what);

template <typename T> Loaded<T> load(UserDefaults& defaults, const QString& key, const QString& what)
{
    const DefaultsValue<QJsonValue> stored = defaults.json(key);
    if (stored.isAbsent())
        return {};
    Loaded<T> result;
    if (stored.value.isArray()) {
        result.status = Status::loaded;
        for (const QJsonValue& element : stored.value.toArray()) {
            const std::optional<T> item = T::fromJson(element);
            if (!item) {
                result.status = Status::unreadable;
                break;
            }
            result.items.append(*item);
        }
    } else {
        result.status = Status::unreadable;
    }
    if (result.status == Status::unreadable) {
        result.items.clear();
        keepUnreadable(defaults, key, stored.value, what);
    }
    return result;
}

template <typename T> QJsonArray encode(const QList<T>& items)
{
    QJsonArray array;
    for (const T& item : items)
        array.append(item.toJson());
    return array;
}

} // namespace StoredList
