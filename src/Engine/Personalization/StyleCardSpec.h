#pragma once

#include "Engine/Personalization/FormattingStyle.h"

#include <QString>

// One of the style cards a tab of the writing-style page offers.
struct StyleCardSpec
{
    // Stable identity: the page compares ids to tell which card is selected.
    QString id;
    QString name;
    // One line describing the card's rule; also its tooltip.
    QString rule;
    FormattingStyle style;

    bool operator==(const StyleCardSpec&) const = default;

    static const StyleCardSpec& formal();
    static const StyleCardSpec& casual();
    static const StyleCardSpec& veryCasual();
    static const StyleCardSpec& code();
};
