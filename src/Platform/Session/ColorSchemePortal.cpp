#include "Platform/Session/ColorSchemePortal.h"

#include "Platform/Session/SettingsPortal.h"

#include <QDBusVariant>

namespace {

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

constexpr uint prefersDarkValue = 1;

} // namespace

ColorSchemePortal::ColorSchemePortal(QObject* parent)
    : ColorScheme(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    if (const auto value = SettingsPortal::read(bus, appearanceGroup, colorSchemeKey))
        m_prefersDark = value->toUInt() == prefersDarkValue;
    SettingsPortal::followChanges(bus, this, SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void ColorSchemePortal::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    const bool prefersDark = SettingsPortal::unwrapped(value.variant()).toUInt() == prefersDarkValue;
    if (prefersDark == m_prefersDark)
        return;
    m_prefersDark = prefersDark;
    Q_EMIT changed();
}
