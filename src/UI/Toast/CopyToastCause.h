#pragma once

#include "Engine/InsertionOutcome.h"

#include <optional>

// Why the copy toast holds a transcript, for the line under its title.
enum class CopyToastCause {
    notPasted,
    // Dictation never goes into a password field.
    passwordField,
    // The paste went out, but the application showed no sign of it.
    unconfirmed,
};

// The cause for a paste that ended with `outcome`; absent when the paste could not be sent.
inline CopyToastCause copyToastCause(std::optional<InsertionOutcome> outcome)
{
    if (outcome == InsertionOutcome::secureField)
        return CopyToastCause::passwordField;
    if (outcome == InsertionOutcome::unconfirmed)
        return CopyToastCause::unconfirmed;
    return CopyToastCause::notPasted;
}
