#pragma once

#include <QPoint>

class QWidget;

// Moves a frameless window with the pointer: asks the window manager for a system move, and
// follows the pointer by hand where it has none (offscreen, no window manager).
class BubbleWindowDrag
{
public:
    // Call on the press, with the pointer in global logical pixels.
    void press(const QPoint& globalPoint, const QWidget& window);
    // Call on each move while the button is held; true once the drag has begun.
    bool move(const QPoint& globalPoint, QWidget& window, double threshold);
    void release()
    {
        m_active = false;
        m_manual = false;
    }
    bool isActive() const { return m_active; }

private:
    QPoint m_pressPoint;
    QPoint m_windowOrigin;
    bool m_active = false;
    bool m_manual = false;
};
