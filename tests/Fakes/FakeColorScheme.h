#pragma once

#include "Platform/Session/ColorScheme.h"

// A desktop colour scheme the test switches.
class FakeColorScheme final : public ColorScheme
{
    Q_OBJECT

public:
    bool prefersDark() const override { return m_dark; }
    void setPrefersDark(bool dark)
    {
        m_dark = dark;
        Q_EMIT changed();
    }

private:
    bool m_dark = false;
};
