#pragma once

#include "Platform/Accessibility/AccessibilityResult.h"

#include <QString>

#include <optional>

// How a dictation meets the text before the caret. One space keeps it from running into that
// text: needed when the text ends in neither whitespace nor an opening bracket or quote and
// the dictation starts with a word. Its first letter follows the sentence it lands in: upper
// case at the start of the field, of a line or after a sentence's end, lower case after a
// word, a number, a comma, a semicolon or a dash. Where the text before the caret is unknown, the
// dictation goes in as it is.
class CaretSeam
{
public:
    // The text before the caret, or before the selection the paste replaces; empty at the
    // start of the field, absent when the field's text or caret is unknown.
    static std::optional<QString> textBefore(
        const std::optional<QString>& value, const std::optional<TextRange>& selection);

    // The dictation as it goes in after `before`. Its first letter is changed only with
    // `followCase` (a style that writes sentence capitals), and a word that keeps capitals of
    // its own ("I", "NASA", "McDonald", "U.S.") is never lowered.
    static QString fit(const std::optional<QString>& before, const QString& text, bool followCase);
};
