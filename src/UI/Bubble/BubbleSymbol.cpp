/*
 * Strokes one symbol, chosen by name, into a box with the caller's painter. The painter's state is
 * saved and a round-capped pen set, then a single branch draws the shape and the state is
 * restored. A name that matches no branch goes straight to the restore. The line width is used as
 * given and does not grow with the box.
 */
#include "UI/Bubble/BubbleSymbol.h"

#include <QPainter>
#include <QPainterPath>

namespace BubbleSymbol {

void paint(QPainter& painter, const QString& name, const QRectF& box, const QColor& color, double lineWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // A fifth comes off each side: a 20 by 20 box at the origin leaves 4 to 16, where the
    // chevron's arms start at y 7.6 and its tip is at 13.6.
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
    } else if (name == QLatin1String("note.text")) {
        const QRectF page
            = box.adjusted(box.width() * 0.18, box.height() * 0.14, -box.width() * 0.18, -box.height() * 0.14);
        painter.drawRoundedRect(page, page.width() * 0.18, page.width() * 0.18);
        const double inset = page.width() * 0.24;
        for (int line = 1; line <= 3; ++line) {
            // In a 100 by 100 box the page runs from y 14 to 86, which puts the lines at 32, 50
            // and 68; the last stops a double inset short of the right edge.
            const double y = page.top() + page.height() * line / 4.0;
            painter.drawLine(QPointF(page.left() + inset, y), QPointF(page.right() - inset * (line == 3 ? 2 : 1), y));
        }
    }
    painter.restore();
}

} // namespace BubbleSymbol
