#pragma once

#include "Engine/Personalization/FormattingProfile.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Engine/Personalization/StyleCardSpec.h"
#include "Engine/Personalization/StyleTab.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// What the writing-style page derives from the profiles and the default style, and the changes
// its cards and switches make to a style. Pure.
namespace StyleSelection {

// The fine-tune switches, in page order.
enum class Extra { spokenCommands, codeMode, numbersAsDigits, spokenSymbols };

struct ExtraEntry
{
    QString label;
    QString help;
    Extra flag;
};

const std::array<ExtraEntry, 4>& extras();

// The category tabs that have a profile (switched on or off), then everywhere.
std::vector<StyleTab> visibleTabs(const std::vector<FormattingProfile>& profiles);
// `current` while it is visible, else the first visible tab.
StyleTab settled(StyleTab current, const std::vector<FormattingProfile>& profiles);
// The profiles filed under the tab, in list order; none on everywhere.
std::vector<FormattingProfile> shelfProfiles(StyleTab tab, const std::vector<FormattingProfile>& profiles);
// The names of the profiles after the sixth, joined with ", ".
QString overflowNames(const std::vector<FormattingProfile>& shelf);
// The styles the tab edits: the default style on everywhere, else its profiles' styles.
std::vector<FormattingStyle> tabStyles(
    StyleTab tab, const std::vector<FormattingProfile>& profiles, const FormattingStyle& defaultStyle);

// Capitalization, punctuation and code mode: the fields that make a style one card's.
bool sameCardFields(const FormattingStyle& a, const FormattingStyle& b);
std::optional<StyleCardSpec> selectedCard(StyleTab tab, const std::vector<FormattingStyle>& styles);
bool isMixed(const std::vector<FormattingStyle>& styles);
// On in every style (and there is one).
bool isOn(Extra flag, const std::vector<FormattingStyle>& styles);
int extrasOnCount(const std::vector<FormattingStyle>& styles);

// Takes the card's fields; a code card also switches digits and spoken symbols on.
void applyCard(FormattingStyle& style, const FormattingStyle& card);
// Sets the flag; spoken symbols need digits, so each pulls the other along one way.
void applyExtra(FormattingStyle& style, Extra flag, bool on);

} // namespace StyleSelection
