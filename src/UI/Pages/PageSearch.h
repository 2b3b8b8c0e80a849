#pragma once

#include <QString>

#include <optional>

// The search of the notes and history pages: a blank query lists everything; otherwise an item
// matches when its text, or its source application's name, contains the trimmed query,
// ignoring letter case.
namespace PageSearch {

QString trimmedQuery(const QString& query);
bool matches(const QString& text, const std::optional<QString>& appName, const QString& trimmedQuery);

// The items of `items` that match `query`, in their order.
template <typename List> List filtered(const List& items, const QString& query)
{
    const QString trimmed = trimmedQuery(query);
    if (trimmed.isEmpty())
        return items;
    List result;
    for (const auto& item : items) {
        if (matches(item.text, item.appName, trimmed))
            result.append(item);
    }
    return result;
}

} // namespace PageSearch
