#pragma once

#include "UI/Theme/Theme.h"

// The two colourings of a selected choice card.
enum class ChoiceAccent { lilac, blue };

namespace ChoiceAccents {

inline ThemeColor stroke(ChoiceAccent accent)
{
    return accent == ChoiceAccent::blue ? Theme::blue : Theme::lilac;
}

inline ThemeColor wash(ChoiceAccent accent)
{
    return accent == ChoiceAccent::blue ? Theme::blueWash : Theme::lilacWash;
}

} // namespace ChoiceAccents
