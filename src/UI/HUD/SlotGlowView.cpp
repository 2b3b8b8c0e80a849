/*
 * Picks a tint and an opacity from the phase, the mode and the input level, then paints them as a
 * round radial fade; paint() asks color() first and draws nothing when the answer is transparent.
 */
#include "UI/HUD/SlotGlowView.h"

#include "UI/Theme/Theme.h"

#include <QPainter>
#include <QRadialGradient>

QColor SlotGlowView::color() const
{
    const QColor amber = Theme::amber.resolved(ThemeAppearance::dark);
    const bool notes = mode == HUDMode::captureNotes;
    QColor colour;
    double opacity = 0;
    switch (phase) {
    case HUDPhase::hidden:
    case HUDPhase::resting:
        return QColor(0, 0, 0, 0);
    case HUDPhase::listening:
        colour = notes ? amber : QColor::fromRgbF(1, 0.42f, 0.34f);
        // Of all the phases only listening follows the level: 0 leaves a faint 0.06, 0.5 gives
        // 0.15 and 1 gives 0.24.
        opacity = 0.06 + 0.18 * level;
        break;
    case HUDPhase::warmingUp:
    case HUDPhase::working:
        colour = notes ? amber : QColor(Qt::white);
        opacity = 0.05;
        break;
    case HUDPhase::empty:
        colour = QColor::fromRgbF(0.72f, 0.76f, 0.84f);
        opacity = 0.10;
        break;
    case HUDPhase::failure:
        colour = QColor::fromRgbF(1, 0.43f, 0.36f);
        opacity = 0.16;
        break;
    }
    colour.setAlphaF(float(opacity));
    return colour;
}

void SlotGlowView::paint(QPainter& painter, QPointF centre) const
{
    const QColor colour = color();
    if (colour.alpha() == 0)
        return;
    // A 24 pt circle blurred by 12: a radial fall-off over twice the radius.
    QRadialGradient gradient(centre, 24);
    gradient.setColorAt(0, colour);
    // The outer stop keeps the hue and drops only the alpha, so the glow reaches zero at the
    // ellipse's edge and shows no rim.
    QColor clear = colour;
    clear.setAlphaF(0);
    gradient.setColorAt(1, clear);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, 24, 24);
    painter.restore();
}
