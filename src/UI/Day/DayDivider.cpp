/*
 * Fills its whole rectangle with the row border colour and lets mouse events through to what lies
 * beneath.
 */
#include "UI/Day/DayDivider.h"

#include "UI/Bubble/BubbleTheme.h"

#include <QPainter>

DayDivider::DayDivider(bool vertical, QWidget* parent)
    : QWidget(parent)
    , m_vertical(vertical)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DayDivider::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), BubbleTheme::rowBorder());
}
