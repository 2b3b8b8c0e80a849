#pragma once

#include <QList>
#include <QUuid>

#include <optional>

// Which row of the history page is open: at most one, and the newest match takes over when the
// open one leaves the list.
namespace ExpandedEntry {

// When the page shows: the newest match, unless a row is already open.
std::optional<QUuid> onShow(const std::optional<QUuid>& expanded, const QList<QUuid>& ids);
// After the listed ids changed (a search, a dictation, a deletion, clearing).
std::optional<QUuid> onListChanged(
    const std::optional<QUuid>& expanded, const QList<QUuid>& previous, const QList<QUuid>& current);
// A click on a row: closes it when it is the open one, else opens it (closing the other).
std::optional<QUuid> toggled(const std::optional<QUuid>& expanded, const QUuid& id);

} // namespace ExpandedEntry
