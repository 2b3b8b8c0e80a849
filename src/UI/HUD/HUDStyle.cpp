/*
 * Converts the indicator's style to and from its stored text; the \"pet\" written by toString()
 * must stay the one that currentHUDStyle() compares with.
 */
#include "UI/HUD/HUDStyle.h"

#include "Platform/Foundation/UserDefaults.h"
#include "UI/HUD/HUDSettingsKeys.h"

QString toString(HUDStyle style)
{
    return style == HUDStyle::pet ? QStringLiteral("pet") : QStringLiteral("minimal");
}

HUDStyle currentHUDStyle(const UserDefaults& defaults)
{
    return defaults.string(HUDSettingsKeys::style).valueOr({}) == QLatin1String("pet") ? HUDStyle::pet
                                                                                       : HUDStyle::minimal;
}
