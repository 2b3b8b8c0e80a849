#include "UI/Kit/PictogramCanvas.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

bool PictogramDrawings::overlay(const PictogramCanvas& canvas, const QString& name)
{
    const auto& [painter, box, c, s, stroke, colour] = canvas;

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
        painter.drawEllipse(QPointF(c.x(), c.y() + h * 0.85), stroke * 0.6, stroke * 0.6);
    } else if (name == QLatin1String("exclamationmark.triangle.fill")
        || name == QLatin1String("exclamationmark.triangle")) {
        const double w = s * 1.1;
        const double h = s * 0.96;
        QPainterPath triangle(QPointF(c.x(), c.y() - h / 2));
        triangle.lineTo(c.x() + w / 2, c.y() + h / 2);
        triangle.lineTo(c.x() - w / 2, c.y() + h / 2);
        triangle.closeSubpath();
        painter.setPen(QPen(colour, stroke * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (name == QLatin1String("exclamationmark.triangle")) {
            painter.drawPath(triangle);
            painter.drawLine(QPointF(c.x(), c.y() - h * 0.12), QPointF(c.x(), c.y() + h * 0.16));
            painter.drawPoint(QPointF(c.x(), c.y() + h * 0.32));
        } else {
            painter.setBrush(colour);
            painter.drawPath(triangle);
            // The mark is cut out of the triangle.
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.setPen(QPen(Qt::black, stroke * 0.9, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(c.x(), c.y() - h * 0.12), QPointF(c.x(), c.y() + h * 0.16));
            painter.drawPoint(QPointF(c.x(), c.y() + h * 0.34));
        }
    } else if (name == QLatin1String("waveform.slash")) {
        const double heights[] = {0.35, 0.7, 1.0, 0.6, 0.3};
        const double step = s * 0.22;
        for (int i = 0; i < 5; ++i) {
            const double x = c.x() + (i - 2) * step;
            const double half = heights[i] * s * 0.45;
            painter.drawLine(QPointF(x, c.y() - half), QPointF(x, c.y() + half));
        }
        painter.drawLine(QPointF(c.x() - s * 0.55, c.y() - s * 0.5), QPointF(c.x() + s * 0.55, c.y() + s * 0.5));
    } else if (name == QLatin1String("doc.on.doc")) {
        const double w = s * 0.62;
        const double h = s * 0.78;
        painter.setPen(QPen(colour, stroke * 0.75, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawRoundedRect(QRectF(c.x() - w / 2 - s * 0.12, c.y() - h / 2 - s * 0.12, w, h), 1.5, 1.5);
        QRectF front(c.x() - w / 2 + s * 0.12, c.y() - h / 2 + s * 0.12, w, h);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(front, 1.5, 1.5);
    } else if (name == QLatin1String("lock.shield.fill")) {
        const double w = s * 0.84;
        const double h = s * 1.0;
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
        painter.setPen(QPen(Qt::black, s * 0.08));
        painter.drawArc(QRectF(c.x() - s * 0.11, c.y() - s * 0.2, s * 0.22, s * 0.3), 0, 180 * 16);
    } else if (name == QLatin1String("bolt.fill")) {
        QPainterPath bolt(QPointF(c.x() + s * 0.1, c.y() - s * 0.5));
        bolt.lineTo(c.x() - s * 0.32, c.y() + s * 0.08);
        bolt.lineTo(c.x() - s * 0.02, c.y() + s * 0.08);
        bolt.lineTo(c.x() - s * 0.1, c.y() + s * 0.5);
        bolt.lineTo(c.x() + s * 0.32, c.y() - s * 0.08);
        bolt.lineTo(c.x() + s * 0.02, c.y() - s * 0.08);
        bolt.closeSubpath();
        painter.fillPath(bolt, colour);
    } else if (name == QLatin1String("lock.circle") || name == QLatin1String("arrow.clockwise.circle")) {
        painter.setPen(QPen(colour, stroke * 0.8));
        painter.drawEllipse(c, s * 0.5, s * 0.5);
        if (name == QLatin1String("lock.circle")) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawRoundedRect(QRectF(c.x() - s * 0.18, c.y() - s * 0.04, s * 0.36, s * 0.26), 1, 1);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colour, stroke * 0.7));
            painter.drawArc(QRectF(c.x() - s * 0.12, c.y() - s * 0.22, s * 0.24, s * 0.34), 0, 180 * 16);
        } else {
            painter.setPen(QPen(colour, stroke * 0.8, Qt::SolidLine, Qt::RoundCap));
            painter.drawArc(QRectF(c.x() - s * 0.25, c.y() - s * 0.25, s * 0.5, s * 0.5), 100 * 16, 290 * 16);
            QPainterPath head(QPointF(c.x() + s * 0.02, c.y() - s * 0.36));
            head.lineTo(c.x() + s * 0.16, c.y() - s * 0.24);
            head.lineTo(c.x() + s * 0.0, c.y() - s * 0.14);
            painter.drawPath(head);
        }
    } else if (name == QLatin1String("checklist")) {
        painter.setPen(QPen(colour, stroke * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (int row = 0; row < 3; ++row) {
            const double y = c.y() + (row - 1) * s * 0.34;
            QPainterPath tick(QPointF(c.x() - s * 0.5, y));
            tick.lineTo(c.x() - s * 0.4, y + s * 0.09);
            tick.lineTo(c.x() - s * 0.24, y - s * 0.1);
            painter.drawPath(tick);
            painter.drawLine(QPointF(c.x() - s * 0.08, y), QPointF(c.x() + s * 0.5, y));
        }
    } else if (name == QLatin1String("mic")) {
        painter.setPen(QPen(colour, stroke * 0.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawRoundedRect(QRectF(c.x() - s * 0.16, c.y() - s * 0.5, s * 0.32, s * 0.62), s * 0.16, s * 0.16);
        painter.drawArc(QRectF(c.x() - s * 0.3, c.y() - s * 0.2, s * 0.6, s * 0.5), 180 * 16, 180 * 16);
        painter.drawLine(QPointF(c.x(), c.y() + s * 0.3), QPointF(c.x(), c.y() + s * 0.48));
    } else if (name == QLatin1String("cursorarrow.motionlines")) {
        QPainterPath arrow(QPointF(c.x() - s * 0.1, c.y() - s * 0.45));
        arrow.lineTo(c.x() + s * 0.42, c.y() + s * 0.05);
        arrow.lineTo(c.x() + s * 0.14, c.y() + s * 0.1);
        arrow.lineTo(c.x() + s * 0.02, c.y() + s * 0.42);
        arrow.closeSubpath();
        painter.setPen(QPen(colour, stroke * 0.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(arrow);
        painter.drawLine(QPointF(c.x() - s * 0.5, c.y() - s * 0.05), QPointF(c.x() - s * 0.28, c.y() - s * 0.05));
        painter.drawLine(QPointF(c.x() - s * 0.44, c.y() + s * 0.22), QPointF(c.x() - s * 0.24, c.y() + s * 0.16));
    } else if (name == QLatin1String("text.alignleft") || name == QLatin1String("text.document")
        || name == QLatin1String("note.text.badge.plus")) {
        painter.setPen(QPen(colour, stroke * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (name != QLatin1String("text.alignleft"))
            painter.drawRoundedRect(QRectF(c.x() - s * 0.36, c.y() - s * 0.46, s * 0.72, s * 0.92), 2, 2);
        const double inset = name == QLatin1String("text.alignleft") ? 0.46 : 0.2;
        const double widths[] = {0.9, 0.6, 0.8};
        for (int row = 0; row < 3; ++row) {
            const double y = c.y() + (row - 1) * s * 0.26;
            painter.drawLine(
                QPointF(c.x() - s * inset, y), QPointF(c.x() - s * inset + s * 2 * inset * widths[row], y));
        }
        if (name == QLatin1String("note.text.badge.plus")) {
            const QPointF plus(c.x() + s * 0.36, c.y() + s * 0.36);
            painter.drawLine(plus - QPointF(s * 0.16, 0), plus + QPointF(s * 0.16, 0));
            painter.drawLine(plus - QPointF(0, s * 0.16), plus + QPointF(0, s * 0.16));
        }
    } else if (name == QLatin1String("clock") || name == QLatin1String("clock.arrow.circlepath")) {
        painter.setPen(QPen(colour, stroke * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (name == QLatin1String("clock")) {
            painter.drawEllipse(c, s * 0.46, s * 0.46);
        } else {
            painter.drawArc(QRectF(c.x() - s * 0.46, c.y() - s * 0.46, s * 0.92, s * 0.92), 200 * 16, -310 * 16);
            painter.drawLine(QPointF(c.x() - s * 0.43, c.y() + s * 0.16), QPointF(c.x() - s * 0.52, c.y() - s * 0.04));
        }
        QPainterPath hands(QPointF(c.x(), c.y() - s * 0.26));
        hands.lineTo(c);
        hands.lineTo(c.x() + s * 0.18, c.y() + s * 0.12);
        painter.drawPath(hands);
    } else if (name == QLatin1String("gauge.medium")) {
        painter.setPen(QPen(colour, stroke * 0.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(c.x() - s * 0.48, c.y() - s * 0.4, s * 0.96, s * 0.96), 0, 180 * 16);
        painter.drawLine(QPointF(c.x(), c.y() + s * 0.08), QPointF(c.x() + s * 0.22, c.y() - s * 0.2));
        painter.drawLine(QPointF(c.x() - s * 0.48, c.y() + s * 0.3), QPointF(c.x() + s * 0.48, c.y() + s * 0.3));
    } else if (name == QLatin1String("sparkles")) {
        auto star = [&](QPointF at, double r) {
            QPainterPath path(QPointF(at.x(), at.y() - r));
            path.quadTo(at, QPointF(at.x() + r, at.y()));
            path.quadTo(at, QPointF(at.x(), at.y() + r));
            path.quadTo(at, QPointF(at.x() - r, at.y()));
            path.quadTo(at, QPointF(at.x(), at.y() - r));
            painter.fillPath(path, colour);
        };
        star(QPointF(c.x() - s * 0.1, c.y() + s * 0.06), s * 0.4);
        star(QPointF(c.x() + s * 0.34, c.y() - s * 0.32), s * 0.18);
        star(QPointF(c.x() + s * 0.34, c.y() + s * 0.36), s * 0.12);
    } else if (name == QLatin1String("lock.shield")) {
        painter.setPen(QPen(colour, stroke * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double w = s * 0.84;
        const double h = s * 1.0;
        QPainterPath shield(QPointF(c.x(), c.y() - h / 2));
        shield.lineTo(c.x() + w / 2, c.y() - h * 0.36);
        shield.cubicTo(c.x() + w / 2, c.y() + h * 0.1, c.x() + w * 0.3, c.y() + h * 0.36, c.x(), c.y() + h / 2);
        shield.cubicTo(
            c.x() - w * 0.3, c.y() + h * 0.36, c.x() - w / 2, c.y() + h * 0.1, c.x() - w / 2, c.y() - h * 0.36);
        shield.closeSubpath();
        painter.drawPath(shield);
        painter.drawRect(QRectF(c.x() - s * 0.13, c.y() - s * 0.02, s * 0.26, s * 0.2));
    } else if (name == QLatin1String("text.quote")) {
        painter.setPen(QPen(colour, stroke * 0.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(c.x() - s * 0.2, c.y() - s * 0.3), QPointF(c.x() + s * 0.46, c.y() - s * 0.3));
        painter.drawLine(QPointF(c.x() - s * 0.2, c.y()), QPointF(c.x() + s * 0.46, c.y()));
        painter.drawLine(QPointF(c.x() - s * 0.2, c.y() + s * 0.3), QPointF(c.x() + s * 0.2, c.y() + s * 0.3));
        painter.drawLine(QPointF(c.x() - s * 0.46, c.y() - s * 0.34), QPointF(c.x() - s * 0.46, c.y() + s * 0.34));
    } else if (name == QLatin1String("chevron.down")) {
        QPainterPath chevron(QPointF(c.x() - s * 0.36, c.y() - s * 0.16));
        chevron.lineTo(c.x(), c.y() + s * 0.2);
        chevron.lineTo(c.x() + s * 0.36, c.y() - s * 0.16);
        painter.drawPath(chevron);
    } else if (name == QLatin1String("checkmark.seal.fill")) {
        QPainterPath seal;
        constexpr int points = 12;
        for (int i = 0; i <= points * 2; ++i) {
            const double angle = i * std::numbers::pi / points;
            const double r = (i % 2 ? 0.42 : 0.5) * s;
            const QPointF at(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
            if (i == 0)
                seal.moveTo(at);
            else
                seal.lineTo(at);
        }
        painter.fillPath(seal, colour);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(QPen(Qt::black, stroke * 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick(QPointF(c.x() - s * 0.2, c.y()));
        tick.lineTo(c.x() - s * 0.05, c.y() + s * 0.15);
        tick.lineTo(c.x() + s * 0.22, c.y() - s * 0.14);
        painter.drawPath(tick);
    } else if (name == QLatin1String("waveform")) {
        const double heights[] = {0.3, 0.65, 1.0, 0.55, 0.8, 0.35};
        const double step = s * 0.18;
        for (int i = 0; i < 6; ++i) {
            const double x = c.x() + (i - 2.5) * step;
            const double half = heights[i] * s * 0.45;
            painter.drawLine(QPointF(x, c.y() - half), QPointF(x, c.y() + half));
        }
    } else if (name == QLatin1String("macwindow.on.rectangle")) {
        painter.setPen(QPen(colour, stroke * 0.75, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawRoundedRect(QRectF(c.x() - s * 0.5, c.y() - s * 0.4, s * 0.76, s * 0.58), 1.5, 1.5);
        painter.drawLine(QPointF(c.x() - s * 0.5, c.y() - s * 0.22), QPointF(c.x() + s * 0.26, c.y() - s * 0.22));
        painter.drawRoundedRect(QRectF(c.x() - s * 0.26, c.y() - s * 0.14, s * 0.76, s * 0.58), 1.5, 1.5);
    } else if (name == QLatin1String("character.book.closed")) {
        painter.setPen(QPen(colour, stroke * 0.75, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawRoundedRect(QRectF(c.x() - s * 0.36, c.y() - s * 0.48, s * 0.72, s * 0.96), 2, 2);
        painter.drawLine(QPointF(c.x() - s * 0.2, c.y() - s * 0.48), QPointF(c.x() - s * 0.2, c.y() + s * 0.48));
        QPainterPath letter(QPointF(c.x() - s * 0.04, c.y() + s * 0.16));
        letter.lineTo(c.x() + s * 0.1, c.y() - s * 0.2);
        letter.lineTo(c.x() + s * 0.24, c.y() + s * 0.16);
        painter.drawPath(letter);
    } else {
        return false;
    }
    return true;
}
