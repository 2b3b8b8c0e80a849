/*
 * Decides whether one item matches a search, by its text or its application name.
 */
#include "UI/Pages/PageSearch.h"

#include "Platform/Foundation/Text.h"

namespace PageSearch {

QString trimmedQuery(const QString& query)
{
    return Text::trimmedWhitespaceAndNewlines(query);
}

// Expects a query already trimmed; filtered trims once for the whole list.
bool matches(const QString& text, const std::optional<QString>& appName, const QString& trimmedQuery)
{
    if (trimmedQuery.isEmpty())
        return true;
    return Text::containsCaseInsensitive(text, trimmedQuery)
        || (appName && Text::containsCaseInsensitive(*appName, trimmedQuery));
}

} // namespace PageSearch
