#pragma once

#include "Engine/Insertion/OwnFocusedField.h"

// The text of the focused line edit, text edit or plain text edit of our own windows.
class FocusedWidgetText final : public OwnFocusedField
{
public:
    std::optional<QString> text() const override;
};
