/*
 * Maps each layout to its stored string and back; the reverse search calls toString(), so both
 * directions share one set of spellings.
 */
#include "Engine/Notes/BubbleNoteLayout.h"

namespace BubbleNoteLayouts {

QString toString(BubbleNoteLayout layout)
{
    switch (layout) {
    case BubbleNoteLayout::rows:
        return QStringLiteral("rows");
    case BubbleNoteLayout::cards:
        return QStringLiteral("cards");
    case BubbleNoteLayout::kanban:
        return QStringLiteral("kanban");
    }
    // Reached only by a value outside the enumerators, such as a cast number.
    return QStringLiteral("rows");
}

std::optional<BubbleNoteLayout> fromString(const QString& text)
{
    for (BubbleNoteLayout layout : {BubbleNoteLayout::rows, BubbleNoteLayout::cards, BubbleNoteLayout::kanban}) {
        if (toString(layout) == text)
            return layout;
    }
    return std::nullopt;
}

} // namespace BubbleNoteLayouts
