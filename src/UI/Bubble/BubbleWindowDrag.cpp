/*
 * Tracks one window drag: press stores the starting points, and move waits for the threshold, then
 * hands the drag to the system or does it by hand.
 */
#include "UI/Bubble/BubbleWindowDrag.h"

#include <QWidget>
#include <QWindow>

#include <cmath>

void BubbleWindowDrag::press(const QPoint& globalPoint, const QWidget& window)
{
    m_pressPoint = globalPoint;
    m_windowOrigin = window.pos();
    m_active = false;
    m_manual = false;
}

bool BubbleWindowDrag::move(const QPoint& globalPoint, QWidget& window, double threshold)
{
    if (m_manual) {
        // Counted from the press each time, so steps cannot add up to a drift.
        window.move(m_windowOrigin + (globalPoint - m_pressPoint));
        return true;
    }
    // The system moves the window from here on.
    if (m_active)
        return true;
    const QPoint delta = globalPoint - m_pressPoint;
    // With a threshold of 4, a delta of (0, 4) does not start the drag; (3, 4), a distance of 5,
    // does.
    if (std::hypot(double(delta.x()), double(delta.y())) <= threshold)
        return false;
    m_active = true;
    QWindow* handle = window.windowHandle();
    if (!handle || !handle->startSystemMove()) {
        m_manual = true;
        window.move(m_windowOrigin + delta);
    }
    return true;
}
