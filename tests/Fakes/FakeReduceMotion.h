#pragma once

#include "Platform/Session/ReduceMotion.h"

// A desktop motion setting the test switches.
class FakeReduceMotion final : public ReduceMotion
{
    Q_OBJECT

public:
    bool isOn() const override { return m_on; }
    void setOn(bool on)
    {
        m_on = on;
        Q_EMIT changed();
    }

private:
    bool m_on = false;
};
