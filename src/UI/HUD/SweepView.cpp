/*
 * Paints one translucent white band, placed by the time alone and clipped to the box.
 */
#include "UI/HUD/SweepView.h"

#include "UI/HUD/HUDInk.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

void SweepView::paint(QPainter& painter, const QRectF& box, double t) const
{
    // The band's left edge runs from -0.6 w to 1.2 w, so each cycle starts and ends out of sight.
    const double p = std::fmod(t, 1.8) / 1.8;
    const double w = box.width();
    const QRectF band(box.left() + (p * 1.8 - 0.6) * w, box.top(), 0.6 * w, box.height());
    QLinearGradient gradient(band.topLeft(), band.topRight());
    gradient.setColorAt(0, HUDInk::white(0));
    gradient.setColorAt(0.5, HUDInk::white(0.1));
    gradient.setColorAt(1, HUDInk::white(0));
    painter.fillRect(band.intersected(box), gradient);
}
