/*
 * Ties the notes panel's optional features to their stored names and to the note layouts they
 * stand for. The plugins on offer are kept apart from those that can be named, so a stored name is
 * recognized even when its plugin is not offered.
 */
#include "Engine/Notes/NotesPlugin.h"

namespace NotesPlugins {

QList<NotesPlugin> all()
{
    return {NotesPlugin::cards, NotesPlugin::kanban, NotesPlugin::day};
}

QSet<NotesPlugin> available()
{
    return {NotesPlugin::cards};
}

bool isAvailable(NotesPlugin plugin)
{
    return available().contains(plugin);
}

QString toString(NotesPlugin plugin)
{
    switch (plugin) {
    case NotesPlugin::cards:
        return QStringLiteral("cards");
    case NotesPlugin::kanban:
        return QStringLiteral("kanban");
    case NotesPlugin::day:
        return QStringLiteral("goals");
    }
    return QString();
}

// Tries each plugin of all() against toString(), so reading and writing share one set of
// spellings. The match is exact: "goals" gives day, while "day" and "Goals" give nothing.
std::optional<NotesPlugin> fromString(const QString& text)
{
    for (NotesPlugin plugin : all()) {
        if (toString(plugin) == text)
            return plugin;
    }
    return std::nullopt;
}

std::optional<BubbleNoteLayout> layoutOf(NotesPlugin plugin)
{
    switch (plugin) {
    case NotesPlugin::cards:
        return BubbleNoteLayout::cards;
    case NotesPlugin::kanban:
        return BubbleNoteLayout::kanban;
    case NotesPlugin::day:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<NotesPlugin> pluginOf(BubbleNoteLayout layout)
{
    switch (layout) {
    case BubbleNoteLayout::cards:
        return NotesPlugin::cards;
    case BubbleNoteLayout::kanban:
        return NotesPlugin::kanban;
    case BubbleNoteLayout::rows:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace NotesPlugins
