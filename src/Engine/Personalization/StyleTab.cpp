/*
 * Describes the tabs of the writing-style page through one table holding each tab's raw text,
 * title and category. Lookups by tab index the table directly, while lookups by text and the list
 * of move destinations scan it in order.
 */
#include "Engine/Personalization/StyleTab.h"

namespace {

struct Row
{
    StyleTab tab;
    const char* raw;
    const char* title;
    // Absent marks the tab that stands for no category; destinations relies on this to leave it
    // out.
    std::optional<StyleCategory> category;
};

const std::array<Row, 6>& rows()
{
    // Rows must stay in enumeration order because rowOf uses the tab's value as the index: notes
    // is 3 and reads the fourth row.
    static const std::array<Row, 6> table {{
        {StyleTab::messages, "messages", "Messages", StyleCategory::social},
        {StyleTab::work, "work", "Work", StyleCategory::work},
        {StyleTab::code, "code", "Code", StyleCategory::code},
        {StyleTab::notes, "notes", "Notes", StyleCategory::personal},
        {StyleTab::other, "other", "Other", StyleCategory::other},
        {StyleTab::everywhere, "everywhere", "Everywhere else", std::nullopt},
    }};
    return table;
}

const Row& rowOf(StyleTab tab)
{
    return rows()[static_cast<size_t>(tab)];
}

} // namespace

namespace StyleTabs {

const std::array<StyleTab, 6>& all()
{
    static constexpr std::array<StyleTab, 6> tabs {
        StyleTab::messages, StyleTab::work, StyleTab::code, StyleTab::notes, StyleTab::other, StyleTab::everywhere};
    return tabs;
}

std::optional<StyleTab> fromString(const QString& raw)
{
    for (const Row& row : rows()) {
        if (raw == QLatin1String(row.raw))
            return row.tab;
    }
    return std::nullopt;
}

QString title(StyleTab tab)
{
    return QString::fromUtf8(rowOf(tab).title);
}

std::optional<StyleCategory> category(StyleTab tab)
{
    return rowOf(tab).category;
}

std::vector<StyleCardSpec> cards(StyleTab tab)
{
    // The code tab leads with its own card and leaves out the very casual one.
    if (tab == StyleTab::code)
        return {StyleCardSpec::code(), StyleCardSpec::casual(), StyleCardSpec::formal()};
    return {StyleCardSpec::formal(), StyleCardSpec::casual(), StyleCardSpec::veryCasual()};
}

std::vector<StyleTab> destinations(StyleCategory from)
{
    std::vector<StyleTab> tabs;
    for (const Row& row : rows()) {
        // The presence test comes first, so an absent category is never dereferenced. From work,
        // the result is messages, code, notes and other.
        if (row.category && *row.category != from)
            tabs.push_back(row.tab);
    }
    return tabs;
}

} // namespace StyleTabs

QString toString(StyleTab tab)
{
    return QString::fromLatin1(rowOf(tab).raw);
}
