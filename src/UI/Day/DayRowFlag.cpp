/*
 * Paints a rounded accent bar over its whole area and lets the mouse through to what lies beneath.
 */
#include "UI/Day/DayRowFlag.h"

#include "UI/Bubble/BubbleTheme.h"

#include <QPainter>

DayRowFlag::DayRowFlag(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DayRowFlag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BubbleTheme::accent());
    // At a width of 3, a radius of 1.5 makes the ends half circles.
    painter.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
}
