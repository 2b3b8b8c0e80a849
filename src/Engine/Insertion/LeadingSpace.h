#pragma once

#include "Platform/Accessibility/AccessibilityResult.h"

#include <QString>

#include <optional>

// The one space that keeps a dictation from running into the text before the caret: needed
// when that text ends in neither whitespace nor an opening bracket or quote and the dictation
// starts with a word. Where the character before the caret cannot be read, none is added.
class LeadingSpace
{
public:
    // The character just before the caret, or before the selection the paste replaces; empty
    // at the start of the field, absent when the field's text or caret is unknown.
    static std::optional<QString> characterBefore(
        const std::optional<QString>& value, const std::optional<TextRange>& selection);
    static bool isNeeded(const std::optional<QString>& before, const QString& text);
};
