/*
 * Paints a small dot whose strength follows a sine of the time, with a soft halo behind it.
 */
#include "UI/HUD/LiveDot.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

double LiveDot::opacity(double t, bool reduceMotion)
{
    // One pulse takes 1.2 s and stays within 0.55 … 1: t = 0 gives 0.775, t = 0.3 gives 1 and t =
    // 0.9 gives 0.55.
    return reduceMotion ? 1.0 : 0.55 + 0.45 * (0.5 + 0.5 * std::sin(2 * std::numbers::pi * t / 1.2));
}

void LiveDot::paint(QPainter& painter, QPointF centre, double t) const
{
    const double p = opacity(t, reduceMotion);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor glow = tint;
    glow.setAlphaF(float(p * 0.6));
    QRadialGradient halo(centre, 5.5);
    // 0.4 × 5.5 = 2.2 lies under the dot's 2.5 radius, so the fade starts hidden.
    halo.setColorAt(0.4, glow);
    glow.setAlphaF(0);
    halo.setColorAt(1, glow);
    painter.setBrush(halo);
    painter.drawEllipse(centre, 5.5, 5.5);
    QColor fill = tint;
    fill.setAlphaF(float(p));
    painter.setBrush(fill);
    painter.drawEllipse(centre, 2.5, 2.5);
    painter.restore();
}
