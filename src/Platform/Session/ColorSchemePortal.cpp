/*
 * Keeps a cached dark preference that starts from one portal read and is then updated by the
 * portal's change signal. Both ways go through prefersDarkFrom(), which can fall back to the
 * desktop's theme names, so changed() is emitted when the final answer flips, not for every portal
 * message. Without a session bus the theme names decide once and nothing is followed.
 */
#include "Platform/Session/ColorSchemePortal.h"

#include "Platform/Session/DesktopThemeNames.h"
#include "Platform/Session/SettingsPortal.h"

#include <QDBusVariant>
#include <QDir>
#include <QProcessEnvironment>

namespace {

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

constexpr uint prefersDarkValue = 1;
constexpr uint prefersLightValue = 2;

// The portal's value, or the theme names' when it states no preference or cannot be asked.
bool prefersDarkFrom(std::optional<uint> portalValue)
{
    // An empty optional equals neither value, so no answer and 0 both go on to the theme names.
    if (portalValue == prefersDarkValue || portalValue == prefersLightValue)
        return portalValue == prefersDarkValue;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString configHome
        = environment.value(QStringLiteral("XDG_CONFIG_HOME"), QDir::homePath() + QStringLiteral("/.config"));
    return DesktopThemeNames::prefersDark(configHome, environment).value_or(false);
}

} // namespace

ColorSchemePortal::ColorSchemePortal(QObject* parent)
    : ColorScheme(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    std::optional<uint> portalValue;
    if (bus.isConnected()) {
        if (const auto value = SettingsPortal::read(bus, appearanceGroup, colorSchemeKey))
            portalValue = value->toUInt();
    }
    m_prefersDark = prefersDarkFrom(portalValue);
    if (!bus.isConnected())
        return;
    SettingsPortal::followChanges(bus, this, SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void ColorSchemePortal::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    // Going back to no preference (0) reads the theme names again, so the result may stay dark.
    const bool prefersDark = prefersDarkFrom(SettingsPortal::unwrapped(value.variant()).toUInt());
    if (prefersDark == m_prefersDark)
        return;
    m_prefersDark = prefersDark;
    Q_EMIT changed();
}
