/*
 * Tracks two animation settings, one per desktop, in separate flags, either of which turns isOn()
 * true. The constructor reads both once and then subscribes; a later signal updates only the flag
 * it names. A setting that cannot be read leaves its flag false, so animations count as on.
 */
#include "Platform/Session/ReduceMotionPortal.h"

#include "Platform/Session/SettingsPortal.h"

namespace {

const QString gnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeKey = QStringLiteral("enable-animations");
const QString kdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeKey = QStringLiteral("AnimationDurationFactor");

// Animations off: GNOME's switch false, or KDE's speed factor 0.
bool isOff(const QString& group, const QVariant& value)
{
    if (group == gnomeGroup)
        return !value.toBool();
    // A factor of 0 is off; 0.5 leaves animations on.
    return value.toDouble() == 0;
}

} // namespace

ReduceMotionPortal::ReduceMotionPortal(QObject* parent)
    : ReduceMotion(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    if (const auto value = SettingsPortal::read(bus, gnomeGroup, gnomeKey))
        m_gnomeOff = isOff(gnomeGroup, *value);
    if (const auto value = SettingsPortal::read(bus, kdeGroup, kdeKey))
        m_kdeOff = isOff(kdeGroup, *value);
    SettingsPortal::followChanges(bus, this, SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void ReduceMotionPortal::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The combined state is compared: if GNOME's flag is already set, KDE's factor dropping to 0
    // changes its flag but not isOn(), and nothing is emitted.
    const bool before = isOn();
    if (group == gnomeGroup && key == gnomeKey)
        m_gnomeOff = isOff(group, SettingsPortal::unwrapped(value.variant()));
    else if (group == kdeGroup && key == kdeKey)
        m_kdeOff = isOff(group, SettingsPortal::unwrapped(value.variant()));
    else
        return;
    if (isOn() != before)
        Q_EMIT changed();
}
