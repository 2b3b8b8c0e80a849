/*
 * Draws a further set of named symbols and returns whether the name was one of them. Shapes are
 * laid out around c in multiples of s; the helpers take both as arguments, so a figure can be
 * reused smaller and off centre inside another symbol. Outlines use the pen the painter arrives
 * with, while solid parts are filled with the canvas colour. Some branches change the pen or
 * brush, and those changes are not all undone on return.
 */
#include "UI/Kit/PictogramCanvas.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Fills the loudspeaker body, leaving the space right of c free for waves or a cross. fillPath
// takes the colour directly and draws no outline, so the painter's pen and brush stay as they
// were.
void speaker(QPainter& painter, QPointF c, double s, const QColor& colour)
{
    QPainterPath body(QPointF(c.x() - s * 0.46, c.y() - s * 0.14));
    body.lineTo(c.x() - s * 0.26, c.y() - s * 0.14);
    body.lineTo(c.x() - s * 0.02, c.y() - s * 0.38);
    body.lineTo(c.x() - s * 0.02, c.y() + s * 0.38);
    body.lineTo(c.x() - s * 0.26, c.y() + s * 0.14);
    body.lineTo(c.x() - s * 0.46, c.y() + s * 0.14);
    body.closeSubpath();
    painter.fillPath(body, colour);
}

// Draws a head and shoulders, either filled with the colour or outlined with the painter's current
// pen and brush. The colour has no effect on the outlined form.
void person(QPainter& painter, QPointF c, double s, bool filled, const QColor& colour)
{
    const QRectF head(c.x() - s * 0.18, c.y() - s * 0.44, s * 0.36, s * 0.36);
    QPainterPath shoulders(QPointF(c.x() - s * 0.38, c.y() + s * 0.44));
    // Both control points sit at +0.02 s, but the curve covers three quarters of the way to them,
    // so the shoulders peak at 0.125 s. That leaves a gap below the head, which ends at -0.08 s.
    shoulders.cubicTo(QPointF(c.x() - s * 0.38, c.y() + s * 0.02), QPointF(c.x() + s * 0.38, c.y() + s * 0.02),
        QPointF(c.x() + s * 0.38, c.y() + s * 0.44));
    // Draws the straight base line, which the outlined form needs to look complete.
    shoulders.closeSubpath();
    if (filled) {
        QPainterPath headPath;
        headPath.addEllipse(head);
        painter.fillPath(headPath, colour);
        painter.fillPath(shoulders, colour);
    } else {
        painter.drawEllipse(head);
        painter.drawPath(shoulders);
    }
}

} // namespace

// Matches the name exactly, including case, and draws in the first branch that fits. An unknown or
// empty name gives false.
bool PictogramDrawings::settings(const PictogramCanvas& canvas, const QString& name)
{
    // Names are bound by position, so a change to the member order of PictogramCanvas has to be
    // repeated here.
    const auto& [painter, box, c, s, stroke, colour] = canvas;

    if (name == QLatin1String("paintbrush.pointed")) {
        painter.drawLine(QPointF(c.x() + s * 0.42, c.y() - s * 0.42), QPointF(c.x() - s * 0.05, c.y() + s * 0.05));
        // The bristles begin and end where the handle stops, so the two parts join without a gap.
        QPainterPath tip(QPointF(c.x() - s * 0.05, c.y() + s * 0.05));
        tip.quadTo(QPointF(c.x() - s * 0.1, c.y() + s * 0.38), QPointF(c.x() - s * 0.44, c.y() + s * 0.44));
        tip.quadTo(QPointF(c.x() - s * 0.38, c.y() + s * 0.1), QPointF(c.x() - s * 0.05, c.y() + s * 0.05));
        painter.fillPath(tip, colour);
    } else if (name == QLatin1String("speaker.wave.2.fill") || name == QLatin1String("speaker.slash.fill")) {
        speaker(painter, c, s, colour);
        if (name == QLatin1String("speaker.slash.fill")) {
            // The cross takes the place of the waves, between 0.12 s and 0.42 s right of the
            // centre.
            painter.drawLine(QPointF(c.x() + s * 0.12, c.y() - s * 0.16), QPointF(c.x() + s * 0.42, c.y() + s * 0.16));
            painter.drawLine(QPointF(c.x() + s * 0.42, c.y() - s * 0.16), QPointF(c.x() + s * 0.12, c.y() + s * 0.16));
        } else {
            // Angles are in sixteenths of a degree: from 50 below three o'clock, 100 degrees
            // anticlockwise to 50 above it. The inner wave reaches 0.22 s to the right and the
            // outer one 0.48 s.
            painter.drawArc(QRectF(c.x() - s * 0.18, c.y() - s * 0.2, s * 0.4, s * 0.4), -50 * 16, 100 * 16);
            painter.drawArc(QRectF(c.x() - s * 0.32, c.y() - s * 0.4, s * 0.8, s * 0.8), -50 * 16, 100 * 16);
        }
    } else if (name == QLatin1String("hare.fill")) {
        // With no outlines, the overlapping ellipses of body, head and two ears merge into one
        // silhouette when the colour is opaque.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(c.x() - s * 0.42, c.y() - s * 0.06, s * 0.62, s * 0.42));
        painter.drawEllipse(QRectF(c.x() + s * 0.08, c.y() - s * 0.18, s * 0.3, s * 0.28));
        painter.drawEllipse(QRectF(c.x() + s * 0.12, c.y() - s * 0.5, s * 0.1, s * 0.38));
        painter.drawEllipse(QRectF(c.x() + s * 0.24, c.y() - s * 0.46, s * 0.1, s * 0.34));
    } else if (name == QLatin1String("text.book.closed")) {
        painter.drawRoundedRect(QRectF(c.x() - s * 0.34, c.y() - s * 0.42, s * 0.68, s * 0.84), s * 0.06, s * 0.06);
        // The spine line runs the full height of the cover, and the two title lines stay to its
        // right.
        painter.drawLine(QPointF(c.x() - s * 0.16, c.y() - s * 0.42), QPointF(c.x() - s * 0.16, c.y() + s * 0.42));
        painter.drawLine(QPointF(c.x() - s * 0.02, c.y() - s * 0.16), QPointF(c.x() + s * 0.2, c.y() - s * 0.16));
        painter.drawLine(QPointF(c.x() - s * 0.02, c.y() + s * 0.02), QPointF(c.x() + s * 0.2, c.y() + s * 0.02));
    } else if (name == QLatin1String("power")) {
        // The arc starts at 125 degrees and sweeps 290, ending at 415, which is 55. This leaves a
        // gap of 70 degrees centred on the top, where the upright line passes through.
        painter.drawArc(QRectF(c.x() - s * 0.38, c.y() - s * 0.34, s * 0.76, s * 0.76), 125 * 16, 290 * 16);
        painter.drawLine(QPointF(c.x(), c.y() - s * 0.46), QPointF(c.x(), c.y()));
    } else if (name == QLatin1String("lock")) {
        painter.drawRoundedRect(QRectF(c.x() - s * 0.32, c.y() - s * 0.04, s * 0.64, s * 0.46), s * 0.08, s * 0.08);
        // The box is centred at -0.12 s, so the half arc ends there, 0.08 s above the lock body.
        // The two short lines below bridge that distance; move them together with the arc.
        painter.drawArc(QRectF(c.x() - s * 0.2, c.y() - s * 0.42, s * 0.4, s * 0.6), 0, 180 * 16);
        painter.drawLine(QPointF(c.x() - s * 0.2, c.y() - s * 0.12), QPointF(c.x() - s * 0.2, c.y() - s * 0.04));
        painter.drawLine(QPointF(c.x() + s * 0.2, c.y() - s * 0.12), QPointF(c.x() + s * 0.2, c.y() - s * 0.04));
    } else if (name == QLatin1String("arrow.clockwise")) {
        // A negative span sweeps clockwise: from 100 degrees through 300 degrees to 160, leaving a
        // gap of 60 degrees at the upper left.
        painter.drawArc(QRectF(c.x() - s * 0.36, c.y() - s * 0.36, s * 0.72, s * 0.72), 100 * 16, -300 * 16);
        QPainterPath head(QPointF(c.x() + s * 0.02, c.y() - s * 0.5));
        head.lineTo(c.x() + s * 0.2, c.y() - s * 0.36);
        head.lineTo(c.x() + s * 0.0, c.y() - s * 0.22);
        head.closeSubpath();
        painter.fillPath(head, colour);
    } else if (name == QLatin1String("accessibility")) {
        painter.drawEllipse(QRectF(c.x() - s * 0.46, c.y() - s * 0.46, s * 0.92, s * 0.92));
        // Set after the ring, which would otherwise be filled and hide the figure drawn in the
        // same colour.
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(c.x(), c.y() - s * 0.24), s * 0.07, s * 0.07);
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(c.x() - s * 0.26, c.y() - s * 0.08), QPointF(c.x() + s * 0.26, c.y() - s * 0.08));
        painter.drawLine(QPointF(c.x(), c.y() - s * 0.08), QPointF(c.x(), c.y() + s * 0.1));
        painter.drawLine(QPointF(c.x(), c.y() + s * 0.1), QPointF(c.x() - s * 0.14, c.y() + s * 0.3));
        painter.drawLine(QPointF(c.x(), c.y() + s * 0.1), QPointF(c.x() + s * 0.14, c.y() + s * 0.3));
    } else if (name == QLatin1String("person") || name == QLatin1String("person.fill")) {
        person(painter, c, s, name == QLatin1String("person.fill"), colour);
    } else if (name == QLatin1String("person.crop.circle")) {
        painter.drawEllipse(QRectF(c.x() - s * 0.46, c.y() - s * 0.46, s * 0.92, s * 0.92));
        // At 0.6 of the size and moved down 0.04 s, the figure's lowest corners lie 0.38 s from
        // the centre, inside the ring's 0.46 s.
        person(painter, QPointF(c.x(), c.y() + s * 0.04), s * 0.6, false, colour);
    } else if (name == QLatin1String("rectangle.portrait.and.arrow.right")) {
        // The path starts and ends on the right side at -0.22 s and +0.22 s and is left open, so
        // the arrow can leave through the doorway.
        QPainterPath door(QPointF(c.x() + s * 0.06, c.y() - s * 0.22));
        door.lineTo(c.x() + s * 0.06, c.y() - s * 0.42);
        door.lineTo(c.x() - s * 0.4, c.y() - s * 0.42);
        door.lineTo(c.x() - s * 0.4, c.y() + s * 0.42);
        door.lineTo(c.x() + s * 0.06, c.y() + s * 0.42);
        door.lineTo(c.x() + s * 0.06, c.y() + s * 0.22);
        painter.drawPath(door);
        painter.drawLine(QPointF(c.x() - s * 0.14, c.y()), QPointF(c.x() + s * 0.46, c.y()));
        painter.drawLine(QPointF(c.x() + s * 0.3, c.y() - s * 0.16), QPointF(c.x() + s * 0.46, c.y()));
        painter.drawLine(QPointF(c.x() + s * 0.3, c.y() + s * 0.16), QPointF(c.x() + s * 0.46, c.y()));
    } else if (name == QLatin1String("bubble.left.and.text.bubble.right")) {
        painter.drawRoundedRect(QRectF(c.x() - s * 0.46, c.y() - s * 0.4, s * 0.6, s * 0.42), s * 0.12, s * 0.12);
        // The bubbles overlap in a small area around the centre, and this one is drawn on top. The
        // text lines below belong to it.
        painter.drawRoundedRect(QRectF(c.x() - s * 0.1, c.y() - s * 0.06, s * 0.56, s * 0.42), s * 0.12, s * 0.12);
        painter.drawLine(QPointF(c.x() + s * 0.04, c.y() + s * 0.1), QPointF(c.x() + s * 0.32, c.y() + s * 0.1));
        painter.drawLine(QPointF(c.x() + s * 0.04, c.y() + s * 0.22), QPointF(c.x() + s * 0.22, c.y() + s * 0.22));
    } else if (name == QLatin1String("chevron.right")) {
        // Two separate lines enclose no area, so a brush set on the painter cannot fill the angle.
        painter.drawLine(QPointF(c.x() - s * 0.14, c.y() - s * 0.34), QPointF(c.x() + s * 0.16, c.y()));
        painter.drawLine(QPointF(c.x() + s * 0.16, c.y()), QPointF(c.x() - s * 0.14, c.y() + s * 0.34));
    } else if (name == QLatin1String("chevron.up.chevron.down")) {
        // The upper and lower chevrons mirror each other about the centre, with 0.24 s between
        // their open ends.
        painter.drawLine(QPointF(c.x() - s * 0.28, c.y() - s * 0.12), QPointF(c.x(), c.y() - s * 0.4));
        painter.drawLine(QPointF(c.x(), c.y() - s * 0.4), QPointF(c.x() + s * 0.28, c.y() - s * 0.12));
        painter.drawLine(QPointF(c.x() - s * 0.28, c.y() + s * 0.12), QPointF(c.x(), c.y() + s * 0.4));
        painter.drawLine(QPointF(c.x(), c.y() + s * 0.4), QPointF(c.x() + s * 0.28, c.y() + s * 0.12));
    } else {
        // Reached before any drawing or change of painter state, as in the pages set.
        return false;
    }
    return true;
}
