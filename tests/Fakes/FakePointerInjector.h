/*
 * Keeps each requested click in order and reports it as made, so a test can check where it landed.
 */
#pragma once

#include "Platform/Events/PointerInjector.h"

#include <QList>

// Records the clicks it was asked to make.
class FakePointerInjector final : public PointerInjector
{
public:
    bool isAvailable() const override { return true; }
    bool click(QPoint devicePoint) override
    {
        m_clicks.append(devicePoint);
        return true;
    }
    const QList<QPoint>& clicks() const { return m_clicks; }

private:
    QList<QPoint> m_clicks;
};
