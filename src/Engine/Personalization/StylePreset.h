#pragma once

#include "Engine/Personalization/FormattingStyle.h"

#include <QString>

#include <optional>
#include <vector>

// Four named writing styles, and the recognition of a style as one of them. A preset is
// defined only on the fields the rule-based formatter acts on; tone, paragraphs, list
// detection and the custom example play no part.
struct StylePreset
{
    QString id;
    QString label;
    QString detail;

    // The style for `id`; any identifier other than "code", "chat" and "email" gives the
    // default style.
    FormattingStyle style() const;

    static const std::vector<StylePreset>& all();
    // The id of the first preset whose style agrees with `style` on the preset fields.
    static std::optional<QString> identify(const FormattingStyle& style);
    // Whether two styles agree on capitalization, punctuation, keepEmoji, removeFillers,
    // codeMode, spokenCommands, numbersAsDigits and spokenSymbols.
    static bool equal(const FormattingStyle& a, const FormattingStyle& b);
};
