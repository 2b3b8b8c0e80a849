/*
 * Pure geometry for finding the panel's screen and docking edge and for keeping the pill reachable
 * on it. The functions keep no state; the edge from dockEdge() feeds clampRect(), whose result is
 * meant for clampOrigin().
 */
#include "UI/HUD/HUDPlacement.h"

#include <algorithm>
#include <cmath>

namespace HUDPlacement {

bool contains(const QRectF& rect, const QPointF& point)
{
    // QRectF::contains() would count the right and bottom edges too. Here x = 1920 belongs only to
    // the second of two screens that meet at 1920.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

std::optional<int> screenAt(const QList<ScreenArea>& screens, const QPointF& point)
{
    for (int i = 0; i < screens.size(); ++i) {
        if (contains(screens[i].frame, point))
            return i;
    }
    return std::nullopt;
}

HUDDockEdge dockEdge(const QRectF& rect, const QRectF& visible)
{
    const QPointF c = rect.center();
    const std::pair<HUDDockEdge, double> sides[] = {
        {HUDDockEdge::left, std::abs(c.x() - visible.left())},
        {HUDDockEdge::right, std::abs(visible.right() - c.x())},
        {HUDDockEdge::bottom, std::abs(visible.bottom() - c.y())},
        {HUDDockEdge::top, std::abs(c.y() - visible.top())},
    };
    auto best = sides[0];
    for (const auto& side : sides) {
        // The strict comparison keeps the earlier side on a tie, so the order of `sides` decides.
        if (side.second < best.second)
            best = side;
    }
    return best.first;
}

std::optional<QRectF> clampRect(const std::optional<QRectF>& pill, HUDPhase phase, HUDDockEdge edge)
{
    if (!pill || pill->width() <= 1 || pill->height() <= 1 || phase != HUDPhase::resting)
        return pill;
    // A resting pill of 40 × 8 at the bottom becomes 290 × 40 about the same centre. In a 320 wide
    // panel it then starts at 15, so the panel's origin can go at most 15 left of the usable area.
    const QSizeF minimum = isVertical(edge) ? QSizeF(40, 104) : QSizeF(290, 40);
    const QSizeF size(std::max(pill->width(), minimum.width()), std::max(pill->height(), minimum.height()));
    QRectF grown(QPointF(), size);
    grown.moveCenter(pill->center());
    return grown;
}

QPointF clampOrigin(QPointF origin, QSizeF panel, const std::optional<QRectF>& pill, const QRectF& visible)
{
    double x = origin.x();
    double y = origin.y();
    if (pill && pill->width() > 1 && pill->height() > 1) {
        // Right and top win over left and bottom when the pill is larger than the screen.
        if (visible.left() > x + pill->left())
            x = visible.left() - pill->left();
        if (visible.right() < x + pill->right())
            x = visible.right() - pill->right();
        if (visible.bottom() < y + pill->bottom())
            y = visible.bottom() - pill->bottom();
        if (visible.top() > y + pill->top())
            y = visible.top() - pill->top();
        return {x, y};
    }
    // The inner maximum keeps the upper limit from falling below the lower one: a panel wider than
    // the screen starts at its left edge.
    x = std::min(std::max(x, visible.left()), std::max(visible.left(), visible.right() - panel.width()));
    y = std::min(std::max(y, visible.top()), std::max(visible.top(), visible.bottom() - panel.height()));
    return {x, y};
}

QPointF defaultOrigin(const QRectF& visible, QSizeF panel)
{
    // On a usable area of 1920 × 1040 at 0, 0 a 320 × 108 panel goes to 800, 844.
    return {visible.center().x() - panel.width() * 0.5, visible.bottom() - 88 - panel.height()};
}

} // namespace HUDPlacement
