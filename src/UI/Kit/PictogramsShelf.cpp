/*
 * Draws one symbol picked by name, laid out almost wholly in fractions of the canvas box so that
 * it scales with it. The chain of name comparisons ends in a false return reached before anything
 * is drawn, which lets a caller tell an unknown name from a painted one. Plain line symbols use
 * the pen and brush the painter arrives with. Some branches change the brush, pen or composition
 * mode and leave them changed, so that state outlives the call unless the caller saves and
 * restores the painter.
 */
#include "UI/Kit/PictogramCanvas.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

bool PictogramDrawings::shelf(const PictogramCanvas& canvas, const QString& name)
{
    // The binding goes by position, so these names have to follow the order of the canvas's
    // members.
    const auto& [painter, box, centre, points, lineWidth, color] = canvas;
    // A fifth is taken off each side: a 20 by 20 box at the origin leaves 4 to 16 on both axes.
    const QRectF r = box.adjusted(box.width() * 0.2, box.height() * 0.2, -box.width() * 0.2, -box.height() * 0.2);
    const QPointF c = r.center();
    if (name == QLatin1String("minus")) {
        painter.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
    } else if (name == QLatin1String("plus")) {
        painter.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
        painter.drawLine(QPointF(c.x(), r.top()), QPointF(c.x(), r.bottom()));
    } else if (name == QLatin1String("xmark")) {
        painter.drawLine(r.topLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomLeft());
    } else if (name == QLatin1String("chevron.down")) {
        painter.drawPolyline(QPolygonF({QPointF(r.left(), r.top() + r.height() * 0.3),
            QPointF(c.x(), r.bottom() - r.height() * 0.2), QPointF(r.right(), r.top() + r.height() * 0.3)}));
    } else if (name == QLatin1String("checkmark")) {
        painter.drawPolyline(QPolygonF(
            {QPointF(r.left(), c.y()), QPointF(r.left() + r.width() * 0.38, r.bottom()), QPointF(r.right(), r.top())}));
    } else if (name == QLatin1String("chevron.left") || name == QLatin1String("chevron.right")) {
        const bool left = name == QLatin1String("chevron.left");
        // Tip and back lie a quarter of the width in from opposite sides. With r from 4 to 16, the
        // left chevron has its tip at 7 and its back at 13; the right one swaps them.
        const double tip = left ? r.left() + r.width() * 0.25 : r.right() - r.width() * 0.25;
        const double back = left ? r.right() - r.width() * 0.25 : r.left() + r.width() * 0.25;
        painter.drawPolyline(QPolygonF({QPointF(back, r.top()), QPointF(tip, c.y()), QPointF(back, r.bottom())}));
    } else if (name == QLatin1String("circle")) {
        painter.drawEllipse(r);
    } else if (name == QLatin1String("checkmark.circle.fill") || name == QLatin1String("xmark.circle.fill")) {
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(r);
        // The mark is cut out of the disc.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // DestinationOut looks only at the alpha of what is drawn, so black stands for full
        // removal, not for a colour.
        painter.setPen(QPen(Qt::black, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QRectF m = r.adjusted(r.width() * 0.28, r.height() * 0.28, -r.width() * 0.28, -r.height() * 0.28);
        if (name == QLatin1String("xmark.circle.fill")) {
            painter.drawLine(m.topLeft(), m.bottomRight());
            painter.drawLine(m.topRight(), m.bottomLeft());
        } else {
            painter.drawPolyline(QPolygonF({QPointF(m.left(), m.center().y()),
                QPointF(m.left() + m.width() * 0.4, m.bottom()), QPointF(m.right(), m.top())}));
        }
    } else if (name == QLatin1String("star") || name == QLatin1String("star.fill")) {
        QPolygonF star;
        // A little larger than r allows, since a star fills less of its circle than a disc: a box
        // of 20 gives 6 + 1.2 = 7.2.
        const double outer = std::min(r.width(), r.height()) / 2.0 + box.width() * 0.06;
        // Ten corners, 36 degrees apart, alternate between tips and notches. The first angle is
        // -90 degrees, which points up because y grows downwards; with outer at 7.2 the notches
        // lie at 3.24.
        for (int point = 0; point < 10; ++point) {
            const double radius = point % 2 == 0 ? outer : outer * 0.45;
            const double angle = -std::numbers::pi / 2 + point * std::numbers::pi / 5;
            star << c + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
        }
        if (name == QLatin1String("star.fill"))
            painter.setBrush(color);
        painter.setPen(QPen(color, lineWidth * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolygon(star);
    } else if (name == QLatin1String("doc.on.doc")) {
        // Both sheets take 70% of the width and 75% of the height, so they overlap in the middle,
        // the back one at the top right.
        const QRectF back(r.left() + r.width() * 0.3, r.top(), r.width() * 0.7, r.height() * 0.75);
        const QRectF front(r.left(), r.top() + r.height() * 0.25, r.width() * 0.7, r.height() * 0.75);
        painter.drawRoundedRect(back, 1.5, 1.5);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(front, 1.5, 1.5);
    } else if (name == QLatin1String("photo") || name == QLatin1String("photo.badge.plus")) {
        // Wider and lower than r, for a landscape shape: a box of 20 gives 14.4 by 10.4 instead of
        // 12 by 12.
        const QRectF frame
            = r.adjusted(-box.width() * 0.06, box.height() * 0.04, box.width() * 0.06, -box.height() * 0.04);
        painter.drawRoundedRect(frame, 2, 2);
        painter.drawPolyline(QPolygonF({QPointF(frame.left() + 1, frame.bottom() - 1),
            QPointF(frame.left() + frame.width() * 0.4, frame.top() + frame.height() * 0.5),
            QPointF(frame.left() + frame.width() * 0.6, frame.top() + frame.height() * 0.7),
            QPointF(frame.right() - 1, frame.top() + frame.height() * 0.35)}));
        if (name == QLatin1String("photo.badge.plus")) {
            // The plus is centred on the frame's corner. In a box of 20 the corner is at x = 17.2
            // and the arm is 2.8, so the plus ends exactly at the box's right edge, before the
            // pen's width.
            const QPointF badge(frame.right(), frame.top());
            const double arm = box.width() * 0.14;
            painter.drawLine(badge - QPointF(arm, 0), badge + QPointF(arm, 0));
            painter.drawLine(badge - QPointF(0, arm), badge + QPointF(0, arm));
        }
    } else if (name == QLatin1String("mic")) {
        const QRectF capsule(c.x() - r.width() * 0.2, r.top(), r.width() * 0.4, r.height() * 0.62);
        painter.drawRoundedRect(capsule, capsule.width() / 2, capsule.width() / 2);
        // Angles are in sixteenths of a degree, counterclockwise from three o'clock, so this is
        // the lower half of the ellipse. Its lowest point is at 80% of the height, where the stem
        // below begins.
        painter.drawArc(
            QRectF(r.left() + r.width() * 0.1, r.top() + r.height() * 0.2, r.width() * 0.8, r.height() * 0.6), 180 * 16,
            180 * 16);
        painter.drawLine(QPointF(c.x(), r.top() + r.height() * 0.8), QPointF(c.x(), r.bottom()));
    } else if (name == QLatin1String("waveform")) {
        const double heights[] = {0.35, 0.75, 1.0, 0.6, 0.3};
        for (int bar = 0; bar < 5; ++bar) {
            // Five bars have four gaps, hence the 4: the first and last bars stand on the edges of
            // r.
            const double x = r.left() + r.width() * bar / 4.0;
            const double half = r.height() * heights[bar] / 2.0;
            painter.drawLine(QPointF(x, c.y() - half), QPointF(x, c.y() + half));
        }
    } else if (name == QLatin1String("note.text")) {
        const QRectF page
            = box.adjusted(box.width() * 0.18, box.height() * 0.14, -box.width() * 0.18, -box.height() * 0.14);
        painter.drawRoundedRect(page, page.width() * 0.18, page.width() * 0.18);
        const double inset = page.width() * 0.24;
        for (int line = 1; line <= 3; ++line) {
            const double y = page.top() + page.height() * line / 4.0;
            // The last line stops a second inset short, like the end of a paragraph: a page 12.8
            // wide has lines of about 6.7, 6.7 and 3.6.
            painter.drawLine(QPointF(page.left() + inset, y), QPointF(page.right() - inset * (line == 3 ? 2 : 1), y));
        }
    } else {
        return false;
    }
    return true;
}
