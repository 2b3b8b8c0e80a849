#pragma once

#include "Engine/Notes/NotesPlugin.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The notes plugins the user switched on and the settings of the cards and kanban layouts.
struct NotesPluginConfig
{
    static constexpr int defaultCardColumns = 2;
    static constexpr int minCardColumns = 2;
    static constexpr int maxCardColumns = 4;
    static constexpr int defaultKanbanColumns = 3;
    static constexpr int minKanbanColumns = 2;
    static constexpr int maxKanbanColumns = 5;

    QSet<NotesPlugin> enabled;
    int cardColumns = defaultCardColumns;
    int kanbanColumns = defaultKanbanColumns;
    QStringList kanbanColumnNames;

    bool operator==(const NotesPluginConfig&) const = default;

    // The stored name of the column when it is not blank, else its default title.
    QString kanbanColumnName(int index) const;
    static QString defaultKanbanColumnName(int index, int count);
    // The stored names of the enabled plugins, sorted ascending.
    QStringList enabledNames() const;
};
