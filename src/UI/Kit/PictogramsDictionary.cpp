#include "UI/Kit/PictogramCanvas.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

void chevron(QPainter& painter, QPointF c, double r, bool right)
{
    const double dir = right ? 1 : -1;
    QPainterPath path(QPointF(c.x() - dir * r * 0.45, c.y() - r));
    path.lineTo(c.x() + dir * r * 0.45, c.y());
    path.lineTo(c.x() - dir * r * 0.45, c.y() + r);
    painter.drawPath(path);
}

} // namespace

bool PictogramDrawings::dictionary(const PictogramCanvas& canvas, const QString& name)
{
    const auto& [painter, box, c, s, stroke, colour] = canvas;
    const double r = s * 0.42;

    if (name == QLatin1String("plus")) {
        painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    } else if (name == QLatin1String("text.badge.plus")) {
        for (int i = 0; i < 3; ++i) {
            const double y = c.y() - r * 0.7 + i * r * 0.7;
            painter.drawLine(QPointF(c.x() - r, y), QPointF(c.x() + (i == 2 ? -r * 0.1 : r * 0.4), y));
        }
        const QPointF p(c.x() + r * 0.6, c.y() + r * 0.55);
        painter.drawLine(QPointF(p.x() - r * 0.35, p.y()), QPointF(p.x() + r * 0.35, p.y()));
        painter.drawLine(QPointF(p.x(), p.y() - r * 0.35), QPointF(p.x(), p.y() + r * 0.35));
    } else if (name == QLatin1String("character.book.closed")) {
        const QRectF book(c.x() - r * 0.75, c.y() - r, r * 1.5, r * 2);
        painter.drawRoundedRect(book, r * 0.18, r * 0.18);
        painter.drawLine(QPointF(book.left() + r * 0.3, book.top()), QPointF(book.left() + r * 0.3, book.bottom()));
        QFont font = painter.font();
        font.setPixelSize(std::max(6, int(s * 0.55)));
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(book.adjusted(r * 0.3, 0, 0, 0), Qt::AlignCenter, QStringLiteral("A"));
    } else if (name == QLatin1String("magnifyingglass")) {
        const double lens = r * 0.62;
        const QPointF centre(c.x() - r * 0.22, c.y() - r * 0.22);
        painter.drawEllipse(centre, lens, lens);
        painter.drawLine(QPointF(centre.x() + lens * 0.72, centre.y() + lens * 0.72), QPointF(c.x() + r, c.y() + r));
    } else if (name == QLatin1String("xmark.circle.fill")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(c, r, r);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(QPen(Qt::black, stroke, Qt::SolidLine, Qt::RoundCap));
        const double x = r * 0.4;
        painter.drawLine(QPointF(c.x() - x, c.y() - x), QPointF(c.x() + x, c.y() + x));
        painter.drawLine(QPointF(c.x() + x, c.y() - x), QPointF(c.x() - x, c.y() + x));
    } else if (name == QLatin1String("trash")) {
        painter.drawLine(QPointF(c.x() - r, c.y() - r * 0.65), QPointF(c.x() + r, c.y() - r * 0.65));
        painter.drawLine(QPointF(c.x() - r * 0.3, c.y() - r), QPointF(c.x() + r * 0.3, c.y() - r));
        QPainterPath bin(QPointF(c.x() - r * 0.72, c.y() - r * 0.65));
        bin.lineTo(c.x() - r * 0.58, c.y() + r);
        bin.lineTo(c.x() + r * 0.58, c.y() + r);
        bin.lineTo(c.x() + r * 0.72, c.y() - r * 0.65);
        painter.drawPath(bin);
    } else if (name == QLatin1String("arrow.right")) {
        painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        QPainterPath head(QPointF(c.x() + r * 0.35, c.y() - r * 0.6));
        head.lineTo(c.x() + r, c.y());
        head.lineTo(c.x() + r * 0.35, c.y() + r * 0.6);
        painter.drawPath(head);
    } else if (name == QLatin1String("globe")) {
        painter.drawEllipse(c, r, r);
        painter.drawEllipse(c, r * 0.45, r);
        painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    } else if (name == QLatin1String("app.dashed")) {
        QPen pen = painter.pen();
        pen.setDashPattern({2, 2});
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), r * 0.45, r * 0.45);
    } else if (name == QLatin1String("chevron.left") || name == QLatin1String("chevron.right")) {
        chevron(painter, c, r * 0.8, name == QLatin1String("chevron.right"));
    } else if (name == QLatin1String("chevron.down")) {
        QPainterPath path(QPointF(c.x() - r * 0.8, c.y() - r * 0.36));
        path.lineTo(c.x(), c.y() + r * 0.36);
        path.lineTo(c.x() + r * 0.8, c.y() - r * 0.36);
        painter.drawPath(path);
    } else if (name == QLatin1String("pause.circle")) {
        painter.drawEllipse(c, r, r);
        painter.drawLine(QPointF(c.x() - r * 0.3, c.y() - r * 0.4), QPointF(c.x() - r * 0.3, c.y() + r * 0.4));
        painter.drawLine(QPointF(c.x() + r * 0.3, c.y() - r * 0.4), QPointF(c.x() + r * 0.3, c.y() + r * 0.4));
    } else if (name == QLatin1String("play.circle")) {
        painter.drawEllipse(c, r, r);
        QPainterPath play(QPointF(c.x() - r * 0.25, c.y() - r * 0.42));
        play.lineTo(c.x() + r * 0.45, c.y());
        play.lineTo(c.x() - r * 0.25, c.y() + r * 0.42);
        play.closeSubpath();
        painter.drawPath(play);
    } else if (name == QLatin1String("bubble.left.and.bubble.right")) {
        painter.drawRoundedRect(QRectF(c.x() - r, c.y() - r * 0.8, r * 1.3, r), r * 0.3, r * 0.3);
        painter.drawRoundedRect(QRectF(c.x() - r * 0.3, c.y() - r * 0.05, r * 1.3, r), r * 0.3, r * 0.3);
    } else if (name == QLatin1String("briefcase")) {
        painter.drawRoundedRect(QRectF(c.x() - r, c.y() - r * 0.5, 2 * r, r * 1.4), r * 0.2, r * 0.2);
        painter.drawRoundedRect(QRectF(c.x() - r * 0.4, c.y() - r * 0.9, r * 0.8, r * 0.4), r * 0.1, r * 0.1);
    } else if (name == QLatin1String("chevron.left.forwardslash.chevron.right")) {
        chevron(painter, QPointF(c.x() - r * 0.7, c.y()), r * 0.6, false);
        chevron(painter, QPointF(c.x() + r * 0.7, c.y()), r * 0.6, true);
        painter.drawLine(QPointF(c.x() + r * 0.2, c.y() - r * 0.7), QPointF(c.x() - r * 0.2, c.y() + r * 0.7));
    } else if (name == QLatin1String("house")) {
        QPainterPath house(QPointF(c.x() - r, c.y() - r * 0.05));
        house.lineTo(c.x(), c.y() - r * 0.9);
        house.lineTo(c.x() + r, c.y() - r * 0.05);
        painter.drawPath(house);
        painter.drawRect(QRectF(c.x() - r * 0.7, c.y() - r * 0.25, r * 1.4, r * 1.15));
    } else if (name == QLatin1String("square.grid.2x2")) {
        const double cell = r * 0.8;
        for (int i = 0; i < 4; ++i) {
            const double x = c.x() - r + (i % 2) * (r * 1.2);
            const double y = c.y() - r + (i / 2) * (r * 1.2);
            painter.drawRoundedRect(QRectF(x, y, cell, cell), cell * 0.2, cell * 0.2);
        }
    } else {
        return false;
    }
    return true;
}
