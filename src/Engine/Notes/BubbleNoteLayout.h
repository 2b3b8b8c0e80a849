#pragma once

#include <QString>

#include <optional>

// How the notes panel arranges notes. NOTE: the strings are the stored form.
enum class BubbleNoteLayout { rows, cards, kanban };

namespace BubbleNoteLayouts {

QString toString(BubbleNoteLayout layout);
std::optional<BubbleNoteLayout> fromString(const QString& text);

} // namespace BubbleNoteLayouts
