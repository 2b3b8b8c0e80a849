/*
 * Paints a dot, solid or outlined by the public filled flag, and reports presses through onClick;
 * the flag is a plain field, so whoever changes it must also call update().
 */
#include "UI/Day/DayRatingDot.h"

#include "UI/Bubble/BubbleTheme.h"

#include <QMouseEvent>
#include <QPainter>

DayRatingDot::DayRatingDot(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void DayRatingDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the outline from being cut off at the widget's edge.
    const QRectF oval = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(BubbleTheme::accent());
    } else {
        painter.setPen(QPen(BubbleTheme::tertiaryText(), 1));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(oval);
}

void DayRatingDot::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (onClick)
        onClick();
}
