#pragma once

#include "Engine/Insertion/OwnFocusedField.h"

// Our own focused field as a test sets it; absent is no text field of ours in focus.
class FakeOwnFocusedField final : public OwnFocusedField
{
public:
    std::optional<QString> current;

    std::optional<QString> text() const override { return current; }
};
