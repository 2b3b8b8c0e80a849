#pragma once

#include "Platform/Windows/WindowActivation.h"

#include <QHash>

// A window manager whose active window and stacking the test sets; records activations.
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
    QList<quint64> stackingOrder() override { return m_stacking; }
    std::optional<qint64> windowProcess(quint64 window) override
    {
        if (!m_processes.contains(window))
            return std::nullopt;
        return m_processes.value(window);
    }

    void setActive(std::optional<quint64> window) { m_active = window; }
    void setStacking(QList<quint64> windows) { m_stacking = std::move(windows); }
    void setProcess(quint64 window, qint64 pid) { m_processes.insert(window, pid); }
    const QList<quint64>& activated() const { return m_activated; }

private:
    std::optional<quint64> m_active;
    QList<quint64> m_stacking;
    QHash<quint64, qint64> m_processes;
    QList<quint64> m_activated;
};
