#pragma once

#include "Engine/Insertion/PasteChord.h"

// Sends the paste chord to the window that has keyboard focus.
class PasteKeySender
{
public:
    virtual ~PasteKeySender() = default;

    // Posts the chord as synthetic key events, releasing the modifiers the user still holds
    // around it and pressing them again after. False when the events could not be made.
    // NOTE: main thread only.
    virtual bool post(PasteChord chord) = 0;
};
