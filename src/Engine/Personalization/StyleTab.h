#pragma once

#include "Engine/Personalization/StyleCardSpec.h"
#include "Engine/Personalization/StyleCategory.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// The tabs of the writing-style page: one per category, and one for the default style used
// everywhere else.
// NOTE: the raw values equal the case names.
enum class StyleTab { messages, work, code, notes, other, everywhere };

namespace StyleTabs {

// Every tab, in declaration order: the order of the tab rail and of every "Move to" list.
const std::array<StyleTab, 6>& all();
// Exact, lower-case raw values only.
std::optional<StyleTab> fromString(const QString& raw);
QString title(StyleTab tab);
// The category the tab stands for; absent for everywhere, which stands for the default style.
std::optional<StyleCategory> category(StyleTab tab);
// The three cards the tab offers, in order.
std::vector<StyleCardSpec> cards(StyleTab tab);
// The category tabs other than the one of `category`, in declaration order (never everywhere).
std::vector<StyleTab> destinations(StyleCategory category);

} // namespace StyleTabs

QString toString(StyleTab tab);
