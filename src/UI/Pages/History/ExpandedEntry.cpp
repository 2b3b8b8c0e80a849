/*
 * Works out the next open row from the ids passed in and keeps no state, so the caller must store
 * what comes back.
 */
#include "UI/Pages/History/ExpandedEntry.h"

namespace ExpandedEntry {

namespace {

std::optional<QUuid> first(const QList<QUuid>& ids)
{
    if (ids.isEmpty())
        return std::nullopt;
    return ids.first();
}

} // namespace

std::optional<QUuid> onShow(const std::optional<QUuid>& expanded, const QList<QUuid>& ids)
{
    return expanded ? expanded : first(ids);
}

std::optional<QUuid> onListChanged(
    const std::optional<QUuid>& expanded, const QList<QUuid>& previous, const QList<QUuid>& current)
{
    if (expanded && !current.contains(*expanded))
        return first(current);
    // A filled list with nothing open was closed by a click and stays closed; a list that was
    // empty opens its first id.
    if (!expanded && previous.isEmpty())
        return first(current);
    return expanded;
}

std::optional<QUuid> toggled(const std::optional<QUuid>& expanded, const QUuid& id)
{
    if (expanded == id)
        return std::nullopt;
    return id;
}

} // namespace ExpandedEntry
