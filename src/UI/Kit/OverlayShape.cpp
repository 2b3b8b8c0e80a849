#include "UI/Kit/OverlayShape.h"

#include "Platform/Windows/OverlayWindow.h"

#include <QEvent>
#include <QPainterPath>
#include <QWidget>
#include <QWindow>

void OverlayShape::attach(QWidget& window, double cornerRadius, Focus focus)
{
    window.installEventFilter(new OverlayShape(window, cornerRadius, focus));
}

OverlayShape::OverlayShape(QWidget& window, double cornerRadius, Focus focus)
    : QObject(&window)
    , m_window(window)
    , m_cornerRadius(cornerRadius)
    , m_focus(focus)
{
}

bool OverlayShape::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window) {
        // The show event comes before the window is mapped: the desktop hint still counts.
        if (event->type() == QEvent::Show) {
            m_window.winId();
            if (QWindow* window = m_window.windowHandle()) {
                OverlayWindow::showOnAllDesktops(*window);
                if (m_focus == Focus::never)
                    OverlayWindow::keepFromFocus(*window);
            }
            applyShape();
        } else if (event->type() == QEvent::Resize) {
            applyShape();
        }
    }
    return QObject::eventFilter(watched, event);
}

void OverlayShape::applyShape()
{
    QWindow* window = m_window.windowHandle();
    if (!window || !OverlayWindow::isAvailable() || OverlayWindow::compositorRunning())
        return;
    // Inset by a pixel: the antialiased rim is partly transparent and would show black.
    QPainterPath form;
    const QRectF bounds = QRectF(m_window.rect()).adjusted(1, 1, -1, -1);
    const double radius = std::max(0.0, m_cornerRadius - 1);
    form.addRoundedRect(bounds, radius, radius);
    OverlayWindow::setBoundingRegion(*window, QRegion(form.toFillPolygon().toPolygon()));
}
