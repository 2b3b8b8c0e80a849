/*
 * Converts the talk mode to and from its stored word; the two functions must use the same
 * spellings, or saved settings stop being read.
 */
#include "Input/TalkMode.h"

QString toString(TalkMode mode)
{
    return mode == TalkMode::toggle ? QStringLiteral("toggle") : QStringLiteral("hold");
}

std::optional<TalkMode> talkModeFromString(const QString& text)
{
    if (text == QLatin1String("hold"))
        return TalkMode::hold;
    if (text == QLatin1String("toggle"))
        return TalkMode::toggle;
    return std::nullopt;
}
