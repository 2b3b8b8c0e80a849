/*
 * Remembers one active window: activating a window succeeds, records it and makes it the answer to
 * the next query, while setActive() changes the answer without leaving a record.
 */
#pragma once

#include "Platform/Windows/WindowActivation.h"

#include <QList>

// A window manager whose active window the test sets; records activations.
class FakeWindowActivation final : public WindowActivation
{
public:
    bool isAvailable() const override { return true; }
    std::optional<quint64> activeWindow() override { return m_active; }
    bool activate(quint64 window) override
    {
        m_activated.append(window);
        m_active = window;
        return true;
    }

    void setActive(std::optional<quint64> window) { m_active = window; }
    const QList<quint64>& activated() const { return m_activated; }

private:
    std::optional<quint64> m_active;
    QList<quint64> m_activated;
};
