#pragma once

#include <QString>

#include <optional>

// The focused text field of one of this program's own windows. A paste into our own window
// is judged from it: our accessibility bridge answers on the main thread, and Qt reads its
// own clipboard without asking the display server, so neither accessibility nor the
// clipboard read can tell.
class OwnFocusedField
{
public:
    virtual ~OwnFocusedField() = default;

    // The focused field's text; absent when no text field of ours has focus. Main thread only.
    virtual std::optional<QString> text() const = 0;
};
