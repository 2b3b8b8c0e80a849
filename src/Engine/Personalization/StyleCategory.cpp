/*
 * Converts categories to and from their stored text. One table, indexed by the enumeration value,
 * serves both directions, so text written by toString reads back as the same category.
 */
#include "Engine/Personalization/StyleCategory.h"

namespace {

// The order must follow the enumeration: code has the value 1 and reads the second entry.
// Reordering would change the meaning of stored text.
constexpr std::array<const char*, 5> rawValues {"work", "code", "social", "personal", "other"};

} // namespace

QString toString(StyleCategory category)
{
    return QString::fromLatin1(rawValues[static_cast<size_t>(category)]);
}

std::optional<StyleCategory> styleCategoryFromString(const QString& raw)
{
    for (const StyleCategory category : allStyleCategories()) {
        if (raw == QLatin1String(rawValues[static_cast<size_t>(category)]))
            return category;
    }
    return std::nullopt;
}

const std::array<StyleCategory, 5>& allStyleCategories()
{
    static constexpr std::array<StyleCategory, 5> categories {
        StyleCategory::work, StyleCategory::code, StyleCategory::social, StyleCategory::personal, StyleCategory::other};
    return categories;
}
