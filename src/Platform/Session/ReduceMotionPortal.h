#pragma once

#include "Platform/Session/ReduceMotion.h"

#include <QDBusVariant>

// Reads GNOME's "enable-animations" and KDE's animation speed through the desktop portal's
// settings, and follows their changes.
class ReduceMotionPortal final : public ReduceMotion
{
    Q_OBJECT

public:
    explicit ReduceMotionPortal(QObject* parent = nullptr);

    bool isOn() const override { return m_gnomeOff || m_kdeOff; }

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    bool m_gnomeOff = false;
    bool m_kdeOff = false;
};
