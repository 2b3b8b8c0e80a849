/*
 * Spreads three dots evenly along the box and gives each an opacity computed from the time alone,
 * so nothing has to be stored between frames.
 */
#include "UI/HUD/WorkingDotsView.h"

#include "UI/HUD/HUDInk.h"

#include <QPainter>

#include <cmath>
#include <numbers>

double WorkingDotsView::dotOpacity(int i, double t, bool reduceMotion)
{
    // Without the index in the formula the dots fade together, gently, between 0.35 and 0.75.
    if (reduceMotion)
        return 0.55 + 0.2 * std::sin(2 * t);
    // Each dot trails the one before by 0.9 radians, about 0.16 s of the 1.1 s cycle; the negative
    // half of the sine is cut off, so a dot rests at 0.35 for half the time.
    return 0.35 + 0.65 * std::max(0.0, std::sin(2 * std::numbers::pi * t / 1.1 - 0.9 * i));
}

void WorkingDotsView::paint(QPainter& painter, const QRectF& box, double t) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double mainLength = isVertical ? box.height() : box.width();
    const double crossLength = isVertical ? box.width() : box.height();
    // Three dots 4.8 wide take 14.4, and the two gaps share the rest.
    const double gap = (mainLength - 14.4) * 0.5;
    for (int i = 0; i < 3; ++i) {
        const double along = i * (gap + 4.8) + 2.4;
        const QPointF centre = isVertical ? QPointF(box.left() + crossLength / 2, box.top() + along)
                                          : QPointF(box.left() + along, box.top() + crossLength / 2);
        painter.setOpacity(dotOpacity(i, t, reduceMotion));
        painter.setBrush(HUDInk::white(0.9));
        painter.drawEllipse(centre, 2.4, 2.4);
        painter.setOpacity(1);
    }
    painter.restore();
}
