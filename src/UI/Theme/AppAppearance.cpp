/*
 * Turns the user's setting into the application-wide light or dark appearance. A change of the
 * desktop's scheme runs follow, which acts only while the setting is system.
 */
#include "UI/Theme/AppAppearance.h"

#include "Platform/Session/ColorScheme.h"
#include "UI/Theme/Theme.h"

AppAppearance::AppAppearance(ColorScheme& scheme, QObject* parent)
    : QObject(parent)
    , m_scheme(scheme)
{
    connect(&m_scheme, &ColorScheme::changed, this, &AppAppearance::follow);
}

void AppAppearance::apply(AppearanceSetting setting)
{
    // Stored before the switch, because follow reads m_setting and would go by the old choice.
    m_setting = setting;
    switch (setting) {
    case AppearanceSetting::system:
        follow();
        break;
    case AppearanceSetting::light:
        Theme::setApplicationAppearance(ThemeAppearance::light);
        break;
    case AppearanceSetting::dark:
        Theme::setApplicationAppearance(ThemeAppearance::dark);
        break;
    }
}

void AppAppearance::follow()
{
    if (m_setting == AppearanceSetting::system)
        Theme::setApplicationAppearance(m_scheme.prefersDark() ? ThemeAppearance::dark : ThemeAppearance::light);
}
