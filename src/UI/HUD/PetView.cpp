/*
 * Paints one frame of the mascot from the mood, t and level alone. draw() first moves and turns
 * the whole figure, then paints the ears, the body over them and the face on top, and ends with
 * the ticks or the drop, depending on the mood. Sizes are fractions of the canvas, so the figure
 * scales with it.
 */
#include "UI/HUD/PetView.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

const QColor bodyFill = QColor::fromRgbF(1, 0.88f, 0.72f);
const QColor feature = QColor::fromRgbF(0.32f, 0.22f, 0.18f);
const QColor blush = QColor::fromRgbF(0.94f, 0.48f, 0.42f, 0.55f);
const QColor sweat = QColor::fromRgbF(0.55f, 0.78f, 0.98f);
const QColor hearing = QColor::fromRgbF(0.94f, 0.48f, 0.42f);

constexpr double pi = std::numbers::pi;

// The angle is in radians and turns the ellipse about its own centre, clockwise when positive.
void drawEllipse(QPainter& painter, QPointF centre, double w, double h, double angle, const QColor& colour)
{
    painter.save();
    painter.translate(centre);
    painter.rotate(angle * 180 / pi);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(-w / 2, -h / 2, w, h));
    painter.restore();
}

} // namespace

double PetView::strokeWidth(double width)
{
    // The floor takes over below a width of about 26.7; at 40 the line is 1.8 wide.
    return std::max(0.045 * width, 1.2);
}

bool PetView::blinks() const
{
    // The eyes close for the first 0.12 s of every 3.4 s; a level of 0.35 or more keeps them open.
    return mood == HUDLabels::PetMood::listening && level < 0.35 && std::fmod(t, 3.4) < 0.12;
}

double PetView::hearingTickOpacity() const
{
    const double f = 2 * pi * t;
    // The level factor is full from about 0.56 up, and the pulse swings between 0.5 and 1 three
    // times a second. A level of 0.3 gives 0.27 … 0.54.
    return std::min(1.8 * level, 1.0) * (0.75 + 0.25 * std::sin(3 * f));
}

void PetView::draw(QPainter& painter, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    const double f = 2 * pi * t;
    double dx = 0;
    double dy = 0;
    double turn = 0;
    if (mood == HUDLabels::PetMood::listening) {
        // y grows downwards, so the second term only lifts. With h = 100 and a level of 1 the body
        // sways ±2 over 1.6 s and hops up by at most 5.
        dy = 0.02 * h * std::sin(f / 1.6) - 0.05 * h * level * std::abs(std::sin(2.6 * f));
        turn = 0.09 * level * std::sin(1.4 * f);
    } else {
        dx = 0.025 * w * std::sin(3.2 * f);
        dy = 0.02 * h * std::abs(std::sin(1.6 * f));
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving to the centre and back around the rotation makes the figure turn about the middle of
    // the canvas, not its corner.
    painter.translate(w / 2 + dx, h / 2 + dy);
    painter.rotate(turn * 180 / pi);
    painter.translate(-w / 2, -h / 2);

    drawEars(painter, w, h);
    QPainterPath body;
    // Just under half the shorter side, so the body is almost fully rounded.
    const double radius = 0.48 * std::min(0.76 * w, 0.66 * h);
    body.addRoundedRect(QRectF(0.12 * w, 0.3 * h, 0.76 * w, 0.66 * h), radius, radius);
    painter.fillPath(body, bodyFill);
    drawFace(painter, w, h);
    if (mood == HUDLabels::PetMood::listening)
        drawHearingTicks(painter, w, h);
    else
        drawSweatDrop(painter, w, h);
    painter.restore();
}

void PetView::drawEars(QPainter& painter, double w, double h) const
{
    double wiggle = 0;
    double y = 0.27 * h;
    double tilt = 0.55;
    if (mood == HUDLabels::PetMood::listening) {
        wiggle = (0.06 + 0.3 * level) * std::sin(2 * pi * t / 1.1);
        y = 0.2 * h - 0.035 * h * level;
        // A louder level raises the ears and stands them up: the tilt goes from 0.3 to 0.18 rad.
        tilt = 0.3 - 0.12 * level;
    }
    // The tilt is mirrored so both ears lean outwards, while the wiggle has the same sign and
    // swings them together.
    drawEllipse(painter, QPointF(0.3 * w, y), 0.15 * w, 0.32 * h, wiggle - tilt, bodyFill);
    drawEllipse(painter, QPointF(0.7 * w, y), 0.15 * w, 0.32 * h, wiggle + tilt, bodyFill);
}

void PetView::drawFace(QPainter& painter, double w, double h) const
{
    const double r = 0.045 * w;
    const double eyeY = 0.56 * h;
    const QPen pen(feature, strokeWidth(w), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (int s : {-1, 1}) {
        const double ex = (0.5 + 0.15 * s) * w;
        if (mood == HUDLabels::PetMood::listening) {
            if (blinks()) {
                painter.setPen(pen);
                painter.drawLine(QPointF(ex - r, eyeY), QPointF(ex + r, eyeY));
            } else {
                const double radius = r * (1 + 0.25 * level);
                painter.setPen(Qt::NoPen);
                painter.setBrush(feature);
                painter.drawEllipse(QPointF(ex, eyeY), radius, radius);
            }
        } else {
            // s mirrors the stroke, so the tips of both squints point at the middle of the face.
            QPainterPath squint(QPointF(ex + 1.2 * r * s, eyeY - r));
            squint.lineTo(ex - 1.2 * r * s, eyeY);
            squint.lineTo(ex + 1.2 * r * s, eyeY + r);
            painter.strokePath(squint, pen);
        }
    }
    drawEllipse(painter, QPointF(0.24 * w, 0.66 * h), 0.11 * w, 0.064 * h, 0, blush);
    drawEllipse(painter, QPointF(0.76 * w, 0.66 * h), 0.11 * w, 0.064 * h, 0, blush);
    if (mood == HUDLabels::PetMood::listening) {
        const double m = (0.05 + 0.03 * level) * w;
        QPainterPath smile(QPointF(0.5 * w - m, 0.72 * h));
        // A quadratic curve dips only half as far as its control point: at a level of 1 the
        // control is 0.1 h down and the smile 0.05 h.
        smile.quadTo(QPointF(0.5 * w, 0.72 * h + (0.06 + 0.04 * level) * h), QPointF(0.5 * w + m, 0.72 * h));
        painter.strokePath(smile, pen);
    } else {
        painter.setPen(pen);
        painter.drawLine(QPointF(0.45 * w, 0.72 * h), QPointF(0.55 * w, 0.72 * h));
    }
}

void PetView::drawHearingTicks(QPainter& painter, double w, double h) const
{
    if (!showsHearingTicks())
        return;
    painter.save();
    painter.setOpacity(hearingTickOpacity());
    painter.setPen(QPen(hearing, strokeWidth(w), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double radius = 0.055 * w * (0.8 + 0.4 * level);
    const double y = 0.2 * h;
    for (int s : {-1, 1}) {
        const double cx = (0.5 + 0.33 * s) * w;
        // Both fans point outwards and slightly up; the left angles mirror the right ones about
        // the vertical.
        const double base = s < 0 ? pi + 0.35 : -0.35;
        for (double o : {-0.7, 0.0, 0.7}) {
            const double a = s < 0 ? base - o : base + o;
            painter.drawLine(QPointF(cx + 0.9 * radius * std::cos(a), y + 0.9 * radius * std::sin(a)),
                QPointF(cx + 1.7 * radius * std::cos(a), y + 1.7 * radius * std::sin(a)));
        }
    }
    painter.restore();
}

void PetView::drawSweatDrop(QPainter& painter, double w, double h) const
{
    // The drop slides from 0.3 h to 0.52 h in 1.4 s while its opacity falls from 1 to 0.3, then
    // starts over.
    const double p = std::fmod(t, 1.4) / 1.4;
    painter.save();
    painter.setOpacity(1 - 0.7 * p);
    drawEllipse(painter, QPointF(0.93 * w, (0.3 + 0.22 * p) * h), 0.07 * w, 0.1 * h, 0, sweat);
    painter.restore();
}
