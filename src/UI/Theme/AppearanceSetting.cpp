/*
 * Converts the appearance choice to and from its stored text and reads it from the user defaults,
 * with light as the fallback.
 */
#include "UI/Theme/AppearanceSetting.h"

#include "Platform/Foundation/UserDefaults.h"
#include "UI/UISettingsKeys.h"

QString toString(AppearanceSetting setting)
{
    switch (setting) {
    case AppearanceSetting::system:
        return QStringLiteral("system");
    case AppearanceSetting::dark:
        return QStringLiteral("dark");
    case AppearanceSetting::light:
        break;
    }
    return QStringLiteral("light");
}

std::optional<AppearanceSetting> appearanceSettingFromString(const QString& text)
{
    // Comparing with toString's output keeps one spelling for both directions. Case counts, so
    // "Dark" gives none; a new setting must join this list to be readable.
    for (AppearanceSetting setting : {AppearanceSetting::system, AppearanceSetting::light, AppearanceSetting::dark}) {
        if (text == toString(setting))
            return setting;
    }
    return std::nullopt;
}

AppearanceSetting currentAppearanceSetting(const UserDefaults& defaults)
{
    const auto stored = defaults.string(UISettingsKeys::appearance).optional();
    return stored ? appearanceSettingFromString(*stored).value_or(AppearanceSetting::light) : AppearanceSetting::light;
}
