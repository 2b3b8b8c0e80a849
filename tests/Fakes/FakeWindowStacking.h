#pragma once

#include "Platform/Windows/WindowStacking.h"

#include <QList>

// A window manager whose answer the test sets; records the points asked about.
class FakeWindowStacking final : public WindowStacking
{
public:
    bool isAvailable() const override { return true; }
    Hit topmostWindowAt(QPoint devicePoint) override
    {
        m_asked.append(devicePoint);
        return m_hit;
    }

    void setHit(Hit hit) { m_hit = hit; }
    const QList<QPoint>& asked() const { return m_asked; }

private:
    Hit m_hit;
    QList<QPoint> m_asked;
};
