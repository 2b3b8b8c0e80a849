/*
 * Picks a screen for a window and keeps the window inside a rectangle, working from the arguments,
 * the pointer and Qt's current screens, with nothing kept between calls.
 */
#include "UI/Bubble/BubblePlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace BubblePlacement {

QScreen* activeScreen()
{
    if (QScreen* under = QGuiApplication::screenAt(QCursor::pos()))
        return under;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

QPoint clamp(QPoint origin, QSize size, const QRect& area)
{
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    // In an area from 0 to 1000, a window 300 wide asked for at 900 lands at 700; for one 1200
    // wide the upper limit becomes 0.
    const int x = std::min(std::max(origin.x(), area.x()), std::max(area.x(), right - size.width()));
    const int y = std::min(std::max(origin.y(), area.y()), std::max(area.y(), bottom - size.height()));
    return QPoint(x, y);
}

std::optional<QRect> areaForCentre(QPoint origin, QSize size, QScreen* fallback)
{
    const QPoint centre = origin + QPoint(size.width() / 2, size.height() / 2);
    for (QScreen* screen : QGuiApplication::screens()) {
        // The full geometry is tested, so a centre over a taskbar still finds its screen.
        if (screen->geometry().contains(centre))
            return screen->availableGeometry();
    }
    if (fallback)
        return fallback->availableGeometry();
    return std::nullopt;
}

} // namespace BubblePlacement
