/*
 * Draws named symbols around the centre of a box, with lengths taken from the point size; the box
 * gives the position and does not clip or scale. A name that matches no branch draws nothing. The
 * icon function runs the same drawing into a pixmap and keeps the result in a cache shared by all
 * callers.
 */
#include "UI/Kit/Symbols.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace Symbols {

void paint(QPainter& painter, const QString& name, const QRectF& box, double points, const QColor& colour)
{
    // Paired with the restore at the end: the branches change pen, brush and composition mode
    // freely, and none of it may reach the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = points;
    const QPointF c = box.center();
    // The floor keeps small symbols legible. It applies below 7.5 points, where 16% would be
    // thinner than 1.2.
    const double stroke = std::max(1.2, s * 0.16);
    QPen pen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    if (name == QLatin1String("stop.fill")) {
        const double side = s * 0.8;
        QPainterPath path;
        path.addRoundedRect(QRectF(c.x() - side / 2, c.y() - side / 2, side, side), side * 0.2, side * 0.2);
        painter.fillPath(path, colour);
    } else if (name == QLatin1String("xmark")) {
        const double r = s * 0.36;
        painter.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
        painter.drawLine(QPointF(c.x() + r, c.y() - r), QPointF(c.x() - r, c.y() + r));
    } else if (name == QLatin1String("checkmark")) {
        const double r = s * 0.42;
        QPainterPath path(QPointF(c.x() - r, c.y()));
        path.lineTo(c.x() - r * 0.3, c.y() + r * 0.65);
        path.lineTo(c.x() + r, c.y() - r * 0.7);
        painter.drawPath(path);
    } else if (name == QLatin1String("exclamationmark")) {
        const double h = s * 0.46;
        painter.drawLine(QPointF(c.x(), c.y() - h), QPointF(c.x(), c.y() + h * 0.3));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // The dot is 1.2 strokes across, slightly wider than the stem. The pen is off so that an
        // outline does not enlarge it and close the gap.
        painter.drawEllipse(QPointF(c.x(), c.y() + h * 0.85), stroke * 0.6, stroke * 0.6);
    } else if (name == QLatin1String("exclamationmark.triangle.fill")) {
        const double w = s * 1.1;
        const double h = s * 0.96;
        QPainterPath triangle(QPointF(c.x(), c.y() - h / 2));
        triangle.lineTo(c.x() + w / 2, c.y() + h / 2);
        triangle.lineTo(c.x() - w / 2, c.y() + h / 2);
        triangle.closeSubpath();
        // Stroking the triangle in its fill colour rounds its corners through the round joins, and
        // grows it by half the pen's width.
        painter.setPen(QPen(colour, stroke * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(colour);
        painter.drawPath(triangle);
        // The mark is cut out of the triangle.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        // Clear ignores the colour and erases whatever the stroke covers, including anything
        // painted there before this symbol.
        painter.setPen(QPen(Qt::black, stroke * 0.9, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(c.x(), c.y() - h * 0.12), QPointF(c.x(), c.y() + h * 0.16));
        // With a round cap a point comes out as a disc as wide as the pen.
        painter.drawPoint(QPointF(c.x(), c.y() + h * 0.34));
    } else if (name == QLatin1String("waveform.slash")) {
        const double heights[] = {0.35, 0.7, 1.0, 0.6, 0.3};
        const double step = s * 0.22;
        for (int i = 0; i < 5; ++i) {
            // Subtracting 2 puts the middle bar on the centre: at 10 points the bars stand at
            // -4.4, -2.2, 0, 2.2 and 4.4 from it.
            const double x = c.x() + (i - 2) * step;
            const double half = heights[i] * s * 0.45;
            painter.drawLine(QPointF(x, c.y() - half), QPointF(x, c.y() + half));
        }
        painter.drawLine(QPointF(c.x() - s * 0.55, c.y() - s * 0.5), QPointF(c.x() + s * 0.55, c.y() + s * 0.5));
    } else if (name == QLatin1String("doc.on.doc")) {
        const double w = s * 0.62;
        const double h = s * 0.78;
        painter.setPen(QPen(colour, stroke * 0.75, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The sheets move 0.12 s in opposite directions, so at 10 points they sit 2.4 apart on
        // both axes, the front one at the lower right.
        painter.drawRoundedRect(QRectF(c.x() - w / 2 - s * 0.12, c.y() - h / 2 - s * 0.12, w, h), 1.5, 1.5);
        QRectF front(c.x() - w / 2 + s * 0.12, c.y() - h / 2 + s * 0.12, w, h);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(front, 1.5, 1.5);
    } else if (name == QLatin1String("lock.shield.fill")) {
        const double w = s * 0.84;
        const double h = s * 1.0;
        // The outline runs down the right side to the bottom tip and back up the left as its
        // mirror image, so a changed factor must change on both sides.
        QPainterPath shield(QPointF(c.x(), c.y() - h / 2));
        shield.cubicTo(
            c.x() + w * 0.25, c.y() - h * 0.38, c.x() + w / 2, c.y() - h * 0.36, c.x() + w / 2, c.y() - h * 0.36);
        shield.cubicTo(c.x() + w / 2, c.y() + h * 0.1, c.x() + w * 0.3, c.y() + h * 0.36, c.x(), c.y() + h / 2);
        shield.cubicTo(
            c.x() - w * 0.3, c.y() + h * 0.36, c.x() - w / 2, c.y() + h * 0.1, c.x() - w / 2, c.y() - h * 0.36);
        shield.cubicTo(c.x() - w / 2, c.y() - h * 0.36, c.x() - w * 0.25, c.y() - h * 0.38, c.x(), c.y() - h / 2);
        painter.fillPath(shield, colour);
        // The lock is cut out of the shield.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRect(QRectF(c.x() - s * 0.17, c.y() - s * 0.02, s * 0.34, s * 0.26));
        painter.setBrush(Qt::NoBrush);
        // The default square cap matters here. At 10 points the arc ends 0.5 above the centre and
        // the lock's body starts at 0.2 above; the cap adds 0.4, which joins the two.
        painter.setPen(QPen(Qt::black, s * 0.08));
        painter.drawArc(QRectF(c.x() - s * 0.11, c.y() - s * 0.2, s * 0.22, s * 0.3), 0, 180 * 16);
    } else if (name == QLatin1String("bolt.fill")) {
        // The corners come in opposite pairs, such as (0.1, -0.5) and (-0.1, 0.5), so the bolt
        // looks the same after a half turn.
        QPainterPath bolt(QPointF(c.x() + s * 0.1, c.y() - s * 0.5));
        bolt.lineTo(c.x() - s * 0.32, c.y() + s * 0.08);
        bolt.lineTo(c.x() - s * 0.02, c.y() + s * 0.08);
        bolt.lineTo(c.x() - s * 0.1, c.y() + s * 0.5);
        bolt.lineTo(c.x() + s * 0.32, c.y() - s * 0.08);
        bolt.lineTo(c.x() + s * 0.02, c.y() - s * 0.08);
        bolt.closeSubpath();
        painter.fillPath(bolt, colour);
    }
    painter.restore();
}

QIcon icon(const QString& name, double points)
{
    static QHash<QString, QIcon> cache;
    // Name and size together, as in "xmark@12", so one symbol at two sizes gets two entries.
    // Entries are never dropped.
    const QString key = name + QLatin1Char('@') + QString::number(points);
    if (auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    const int side = int(std::ceil(points * 1.4));
    // Twice the logical side, matched by the pixel ratio: 10 points give a side of 14 and 28 by 28
    // pixels, while painting still uses coordinates from 0 to 14.
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the icon.
        QPainter painter(&pixmap);
        paint(painter, name, QRectF(0, 0, side, side), points, Qt::white);
    }
    QIcon made(pixmap);
    cache.insert(key, made);
    return made;
}

} // namespace Symbols
