/*
 * Turns the level and the time into five bar lengths and draws the bars centred across the box,
 * along its longer or shorter side as isVertical says. No state is kept between frames:
 * barFraction() gives the same length for the same arguments.
 */
#include "UI/HUD/WaveformView.h"

#include "UI/HUD/HUDInk.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

double WaveformView::barFraction(int i, double t, double level, bool reduceMotion)
{
    // Each bar has its own phase and speed, so they don't move in step; the swing stays between
    // 0.1 and 1.
    const double m = reduceMotion ? 1.0 : 0.55 + 0.45 * std::sin(1.7 * i + (0.9 * i + 5.5) * t);
    const double idleFloor = reduceMotion ? 0.18 : 0.16 + 0.05 * std::sin(2 * t + 1.7 * i);
    // The middle bar weighs 1, its neighbours 0.78 and the outer two 0.56.
    const double weight = 1 - 0.22 * std::abs(i - 2);
    return std::max(idleFloor, 0.18 + 0.82 * weight * m * level);
}

void WaveformView::paint(QPainter& painter, const QRectF& box, double t) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double mainLength = isVertical ? box.height() : box.width();
    const double crossLength = isVertical ? box.width() : box.height();
    // Five bars of 2.5 take 12.5 and the rest is split into four gaps: a length of 22.5 gives a
    // step of 5.
    const double barStep = (mainLength - 12.5) * 0.25 + 2.5;
    // A louder voice makes the bars glow: a soft halo under them.
    const double glow = level * 0.3;
    for (int i = 0; i < 5; ++i) {
        const double length = crossLength * barFraction(i, t, level, reduceMotion);
        const QRectF bar = isVertical
            ? QRectF(box.left() + (crossLength - length) / 2, box.top() + barStep * i, length, 2.5)
            : QRectF(box.left() + barStep * i, box.top() + (crossLength - length) / 2, 2.5, length);
        if (glow > 0.01) {
            QPainterPath halo;
            halo.addRoundedRect(bar.adjusted(-1.5, -1.5, 1.5, 1.5), 2.5, 2.5);
            painter.fillPath(halo, HUDInk::white(glow * 0.5));
        }
        QPainterPath path;
        path.addRoundedRect(bar, 1.25, 1.25);
        painter.fillPath(path, HUDInk::white(0.85));
    }
    painter.restore();
}
