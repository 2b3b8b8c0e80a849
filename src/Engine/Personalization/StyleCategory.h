#pragma once

#include <QString>

#include <array>
#include <optional>

// The shelf of the writing-style page a profile is filed under.
// NOTE: the raw values are the persisted form; they equal the case names.
enum class StyleCategory { work, code, social, personal, other };

QString toString(StyleCategory category);
// Exact, case-sensitive match of a raw value.
std::optional<StyleCategory> styleCategoryFromString(const QString& raw);
// Every category, in declaration order.
const std::array<StyleCategory, 5>& allStyleCategories();
