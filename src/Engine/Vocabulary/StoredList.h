#pragma once

#include "Platform/Foundation/UserDefaults.h"

#include <QJsonArray>
#include <QList>

// A list of records kept as one JSON array in the user defaults. An entry that does not read is
// set aside and the others are used; a stored value that is no list is set aside whole.
namespace StoredList {

// unreadable: something was set aside at this load.
enum class Status { absent, unreadable, loaded };

template <typename T> struct Loaded
{
    Status status = Status::absent;
    QList<T> items;
};

// Copies what could not be read to the first free ".corrupt" companion of the key, logs it, and
// stores the entries that did read, so the set-aside part is neither lost nor set aside again.
void setAside(UserDefaults& defaults, const QString& key, const QJsonValue& unreadable, const QJsonArray& kept,
    const QString& what);

template <typename T> Loaded<T> load(UserDefaults& defaults, const QString& key, const QString& what)
{
    const DefaultsValue<QJsonValue> stored = defaults.json(key);
    if (stored.isAbsent())
        return {};
    if (!stored.value.isArray()) {
        setAside(defaults, key, stored.value, {}, what);
        return {Status::unreadable, {}};
    }
    Loaded<T> result {Status::loaded, {}};
    QJsonArray kept;
    QJsonArray unreadable;
    for (const QJsonValue& element : stored.value.toArray()) {
        if (const std::optional<T> item = T::fromJson(element)) {
            result.items.append(*item);
            kept.append(element);
        } else {
            unreadable.append(element);
        }
    }
    if (!unreadable.isEmpty()) {
        result.status = Status::unreadable;
        setAside(defaults, key, unreadable, kept, what);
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
