/*
 * Works out what the styles page shows from the profiles and applies the user's choices to a
 * style. The reading side filters profiles by the tab's category, collects their styles and
 * reduces them to one answer: a selected card, a mixed state or the switches that are on. The
 * writing side changes one style in place, so a tab with several profiles needs the change applied
 * to each. Nothing is kept between calls except the constant table of extras.
 */
#include "UI/Pages/Styles/StyleSelection.h"

#include <QStringList>

#include <algorithm>

namespace StyleSelection {

namespace {

constexpr std::size_t shelfChipLimit = 6;

// Returning a reference lets applyExtra write through the same mapping that the reading overload
// uses.
bool& flagOf(FormattingStyle& style, Extra flag)
{
    switch (flag) {
    case Extra::spokenCommands:
        return style.spokenCommands;
    case Extra::codeMode:
        return style.codeMode;
    case Extra::numbersAsDigits:
        return style.numbersAsDigits;
    case Extra::spokenSymbols:
        break;
    }
    return style.spokenSymbols;
}

// The mapping needs a mutable style, so this reads from a copy. The result is returned by value
// and doesn't refer to the copy after it is gone.
bool flagOf(const FormattingStyle& style, Extra flag)
{
    FormattingStyle copy = style;
    return flagOf(copy, flag);
}

} // namespace

const std::array<ExtraEntry, 4>& extras()
{
    static const std::array<ExtraEntry, 4> entries {{
        {QStringLiteral("\u201CNew line\u201D breaks"), QStringLiteral("Saying \u201Cnew line\u201D inserts a break"),
            Extra::spokenCommands},
        {QStringLiteral("Code mode"), QStringLiteral("Preserve identifiers, symbols and casing"), Extra::codeMode},
        {QStringLiteral("Digits"), QStringLiteral("Spoken numbers become figures"), Extra::numbersAsDigits},
        {QStringLiteral("Spoken symbols"), QStringLiteral("Convert colon, slash and equals"), Extra::spokenSymbols},
    }};
    return entries;
}

std::vector<StyleTab> visibleTabs(const std::vector<FormattingProfile>& profiles)
{
    std::vector<StyleTab> tabs;
    for (const StyleTab tab : StyleTabs::all()) {
        const std::optional<StyleCategory> category = StyleTabs::category(tab);
        // A tab without a category is shown regardless of the profiles; the others need at least
        // one profile.
        const bool visible = !category
            || std::any_of(profiles.begin(), profiles.end(),
                [&](const FormattingProfile& profile) { return profile.category == *category; });
        if (visible)
            tabs.push_back(tab);
    }
    return tabs;
}

StyleTab settled(StyleTab current, const std::vector<FormattingProfile>& profiles)
{
    const std::vector<StyleTab> tabs = visibleTabs(profiles);
    if (std::find(tabs.begin(), tabs.end(), current) != tabs.end())
        return current;
    // This needs a non-empty list, which holds as long as some tab has no category and is
    // therefore visible.
    return tabs.front();
}

std::vector<FormattingProfile> shelfProfiles(StyleTab tab, const std::vector<FormattingProfile>& profiles)
{
    std::vector<FormattingProfile> shelf;
    const std::optional<StyleCategory> category = StyleTabs::category(tab);
    if (!category)
        return shelf;
    std::copy_if(profiles.begin(), profiles.end(), std::back_inserter(shelf),
        [&](const FormattingProfile& profile) { return profile.category == *category; });
    return shelf;
}

QString overflowNames(const std::vector<FormattingProfile>& shelf)
{
    QStringList names;
    // With eight profiles this joins the names at indexes 6 and 7; with six or fewer the result is
    // empty.
    for (std::size_t i = shelfChipLimit; i < shelf.size(); ++i)
        names << shelf[i].name;
    return names.join(QStringLiteral(", "));
}

std::vector<FormattingStyle> tabStyles(
    StyleTab tab, const std::vector<FormattingProfile>& profiles, const FormattingStyle& defaultStyle)
{
    // The default style belongs to a tab without a category. A category tab with no profiles
    // returns an empty list instead, which the functions below must accept.
    if (!StyleTabs::category(tab))
        return {defaultStyle};
    std::vector<FormattingStyle> styles;
    for (const FormattingProfile& profile : shelfProfiles(tab, profiles))
        styles.push_back(profile.style);
    return styles;
}

// These are the three fields applyCard always copies, so changing digits, spoken symbols or spoken
// commands doesn't deselect a card.
bool sameCardFields(const FormattingStyle& a, const FormattingStyle& b)
{
    return a.capitalization == b.capitalization && a.punctuation == b.punctuation && a.codeMode == b.codeMode;
}

std::optional<StyleCardSpec> selectedCard(StyleTab tab, const std::vector<FormattingStyle>& styles)
{
    if (styles.empty())
        return std::nullopt;
    const std::vector<StyleCardSpec> cards = StyleTabs::cards(tab);
    // The first style picks the candidate card and the rest must then agree with it. No result can
    // mean no styles, no matching card or disagreement; isMixed tells the last case apart.
    const auto card = std::find_if(
        cards.begin(), cards.end(), [&](const StyleCardSpec& c) { return sameCardFields(c.style, styles.front()); });
    if (card == cards.end())
        return std::nullopt;
    const bool all = std::all_of(
        styles.begin(), styles.end(), [&](const FormattingStyle& style) { return sameCardFields(style, card->style); });
    return all ? std::optional(*card) : std::nullopt;
}

bool isMixed(const std::vector<FormattingStyle>& styles)
{
    // An empty list gives false without front() being evaluated.
    return std::any_of(styles.begin(), styles.end(),
        [&](const FormattingStyle& style) { return !sameCardFields(style, styles.front()); });
}

bool isOn(Extra flag, const std::vector<FormattingStyle>& styles)
{
    // The empty check matters because all_of is true for an empty range, which would show each
    // switch as on for a tab with no profiles.
    return !styles.empty() && std::all_of(styles.begin(), styles.end(), [flag](const FormattingStyle& style) {
        return flagOf(style, flag);
    });
}

int extrasOnCount(const std::vector<FormattingStyle>& styles)
{
    return int(std::count_if(
        extras().begin(), extras().end(), [&](const ExtraEntry& entry) { return isOn(entry.flag, styles); }));
}

void applyCard(FormattingStyle& style, const FormattingStyle& card)
{
    style.capitalization = card.capitalization;
    style.punctuation = card.punctuation;
    style.codeMode = card.codeMode;
    // A code card also turns on digits and spoken symbols. Picking a card without code mode later
    // leaves both as they are. The code mode switch in applyExtra changes only its own flag.
    if (card.codeMode) {
        style.numbersAsDigits = true;
        style.spokenSymbols = true;
    }
}

void applyExtra(FormattingStyle& style, Extra flag, bool on)
{
    flagOf(style, flag) = on;
    // Spoken symbols require digits, and both steps keep that rule. Starting with both off,
    // turning symbols on gives both on; turning digits off then gives both off.
    if (flag == Extra::spokenSymbols && on)
        style.numbersAsDigits = true;
    if (flag == Extra::numbersAsDigits && !on)
        style.spokenSymbols = false;
}

} // namespace StyleSelection
