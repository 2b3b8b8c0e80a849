#pragma once

#include "Platform/Session/ColorScheme.h"

class QDBusVariant;

// The colour scheme from the desktop portal's settings ("org.freedesktop.appearance"
// "color-scheme": 1 prefers dark, 2 prefers light, 0 no preference), kept current through
// the portal's change signal; where the portal states none, what the desktop's theme names say.
class ColorSchemePortal final : public ColorScheme
{
    Q_OBJECT

public:
    explicit ColorSchemePortal(QObject* parent = nullptr);

    bool prefersDark() const override { return m_prefersDark; }

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    bool m_prefersDark = false;
};
