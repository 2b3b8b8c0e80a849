/*
 * Works out the column titles of the kanban layout, where a user's own title wins over a default
 * chosen by column count, and lists the enabled plugins by stored name.
 */
#include "Engine/Notes/NotesPluginConfig.h"

#include "Platform/Foundation/Text.h"

#include <algorithm>

QString NotesPluginConfig::defaultKanbanColumnName(int index, int count)
{
    static const QStringList two {QStringLiteral("To do"), QStringLiteral("Done")};
    static const QStringList three {QStringLiteral("To do"), QStringLiteral("Doing"), QStringLiteral("Done")};
    static const QStringList four {
        QStringLiteral("To do"), QStringLiteral("Doing"), QStringLiteral("Review"), QStringLiteral("Done")};
    static const QStringList five {QStringLiteral("Backlog"), QStringLiteral("To do"), QStringLiteral("Doing"),
        QStringLiteral("Review"), QStringLiteral("Done")};
    // Counts below 2 use the two-column titles and counts above 5 the five-column ones. Index 1 is
    // "Done" of two columns but "Doing" of three; index 2 of two columns becomes "Column 3".
    const QStringList& titles = count <= 2 ? two : count == 3 ? three : count == 4 ? four : five;
    if (index >= 0 && index < titles.size())
        return titles.at(index);
    return QStringLiteral("Column %1").arg(index + 1);
}

QString NotesPluginConfig::kanbanColumnName(int index) const
{
    if (index >= 0 && index < kanbanColumnNames.size()) {
        const QString trimmed = Text::trimmedWhitespaceAndNewlines(kanbanColumnNames.at(index));
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return defaultKanbanColumnName(index, kanbanColumns);
}

QStringList NotesPluginConfig::enabledNames() const
{
    QStringList names;
    for (NotesPlugin plugin : enabled)
        names.append(NotesPlugins::toString(plugin));
    // A QSet has no fixed iteration order, so sorting gives equal sets the same list.
    std::sort(names.begin(), names.end());
    return names;
}
