#pragma once

#include "Engine/Notes/BubbleNote.h"
#include "Engine/Notes/BubbleNoteLayout.h"
#include "Engine/Notes/NotesPluginConfig.h"

#include <QJsonDocument>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

// What "notes.json" holds. Positions are window top-left corners in logical pixels with the
// origin at the top left of the virtual desktop; files written before that carry bottom-left
// origin values and no "geometry" key (`legacyGeometry`).
struct NotesPersistedState
{
    QList<BubbleNote> notes;
    std::optional<QPointF> panelTopLeft;
    std::optional<QPointF> ballTopLeft;
    bool panelVisible = false;
    bool panelCollapsed = false;
    std::optional<QSizeF> panelSize;
    std::optional<QSizeF> dayPanelSize;
    BubbleNoteLayout noteLayout = BubbleNoteLayout::rows;
    bool pinTop = false;
    bool showDone = true;
    NotesPluginConfig plugins;
    bool legacyGeometry = false;

    bool operator==(const NotesPersistedState&) const = default;

    // Absent when the document is not a notes file: "notes" missing, a note lacking its id,
    // text or date, or any key of the wrong type.
    static std::optional<NotesPersistedState> decode(const QJsonDocument& document);
    QJsonDocument encode() const;
    // True when nothing worth a file is recorded; the two panel flags, `pinTop` and `showDone`
    // do not count.
    bool isEmpty() const;
};
