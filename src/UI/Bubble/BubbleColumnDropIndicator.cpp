/*
 * Paints a faintly white rounded panel with an accent outline; it starts hidden and lets mouse
 * events through to the widgets beneath.
 */
#include "UI/Bubble/BubbleColumnDropIndicator.h"

#include "UI/Bubble/BubbleTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

BubbleColumnDropIndicator::BubbleColumnDropIndicator(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bubbleColumnDropIndicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void BubbleColumnDropIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the one-pixel outline on whole pixels, so it stays sharp and is
    // not clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(shape, QColor(255, 255, 255, int(std::round(0.045 * 255))));
    QColor border = BubbleTheme::accent();
    border.setAlphaF(0.42f);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
}
