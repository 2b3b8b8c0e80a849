#pragma once

#include "Platform/Accessibility/AccessibleElement.h"

#include <QString>

#include <optional>

// One look at the focused field: whose it is and the text before its caret.
struct CaretReading
{
    std::optional<qint64> pid;
    // Absent when the application reported no focused element.
    std::optional<AccessibleElement> field;
    // The text before the caret, or before the selection a paste replaces; absent when it
    // could not be read.
    std::optional<QString> before;
};
