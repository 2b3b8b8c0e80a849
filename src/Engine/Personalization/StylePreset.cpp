/*
 * Turns a preset id into a style and recognizes a given style as a preset. Styles are not stored
 * in the preset list; identify rebuilds each one from its id and compares it on the preset fields.
 */
#include "Engine/Personalization/StylePreset.h"

FormattingStyle StylePreset::style() const
{
    // Starts from the field defaults, so each branch lists only its differences; "neutral" has no
    // branch and keeps them all.
    FormattingStyle style;
    if (id == QLatin1String("code")) {
        style.capitalization = FormattingStyle::Capitalization::asSpoken;
        style.punctuation = FormattingStyle::Punctuation::minimal;
        style.codeMode = true;
        style.numbersAsDigits = true;
        style.spokenSymbols = true;
    } else if (id == QLatin1String("chat")) {
        style.punctuation = FormattingStyle::Punctuation::minimal;
    } else if (id == QLatin1String("email")) {
        style.spokenCommands = true;
    }
    return style;
}

const std::vector<StylePreset>& StylePreset::all()
{
    static const std::vector<StylePreset> presets {
        {QStringLiteral("neutral"), QStringLiteral("Standard"),
            QStringLiteral("mirvane's everyday cleanup — sentence case, full stops.")},
        {QStringLiteral("code"), QStringLiteral("Code & terminal"),
            QStringLiteral("Casing left alone, no trailing full stop, digits and symbols.")},
        {QStringLiteral("chat"), QStringLiteral("Chat"), QStringLiteral("Sentence case, no full stop at the end.")},
        {QStringLiteral("email"), QStringLiteral("Email & docs"),
            QStringLiteral("Full punctuation, and “new line” spoken breaks.")},
    };
    return presets;
}

std::optional<QString> StylePreset::identify(const FormattingStyle& style)
{
    // A chat style with a casual tone is still "chat", because tone is not compared. Turning
    // removeFillers off matches no preset, since they all leave it on.
    for (const StylePreset& preset : all()) {
        if (equal(preset.style(), style))
            return preset.id;
    }
    return std::nullopt;
}

bool StylePreset::equal(const FormattingStyle& a, const FormattingStyle& b)
{
    // A field that style() starts to set must be added here too, or identify will ignore it.
    return a.capitalization == b.capitalization && a.punctuation == b.punctuation && a.keepEmoji == b.keepEmoji
        && a.removeFillers == b.removeFillers && a.codeMode == b.codeMode && a.spokenCommands == b.spokenCommands
        && a.numbersAsDigits == b.numbersAsDigits && a.spokenSymbols == b.spokenSymbols;
}
