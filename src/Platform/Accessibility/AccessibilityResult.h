#pragma once

#include "Platform/Accessibility/AccessibilityError.h"

#include <QtGlobal>

#include <optional>

// One answer of an accessibility read: success with a value (or with none), or an error.
template <typename T> struct AccessibilityResult
{
    AccessibilityError error = AccessibilityError::success;
    std::optional<T> value;

    static AccessibilityResult failed(AccessibilityError error) { return {error, std::nullopt}; }
    static AccessibilityResult of(T value) { return {AccessibilityError::success, std::move(value)}; }

    bool succeeded() const { return error == AccessibilityError::success; }
    // Success with a value.
    bool hasValue() const { return succeeded() && value.has_value(); }
};

// A range of text in UTF-16 units: the caret is a range of length 0.
struct TextRange
{
    qint64 location = 0;
    qint64 length = 0;

    bool operator==(const TextRange&) const = default;
};
