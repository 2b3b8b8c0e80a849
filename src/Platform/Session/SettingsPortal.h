#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariant>

#include <optional>

class QObject;

// The desktop portal's settings, which both the colour scheme and the animation switch are read from.
namespace SettingsPortal {

// Nothing when the portal does not answer.
std::optional<QVariant> read(QDBusConnection& bus, const QString& group, const QString& key);
// The portal wraps a value once more than its signature says.
QVariant unwrapped(QVariant value);
// `slot` takes (QString group, QString key, QDBusVariant value); D-Bus signals are only connected
// by slot name.
void followChanges(QDBusConnection& bus, QObject* receiver, const char* slot);

} // namespace SettingsPortal
