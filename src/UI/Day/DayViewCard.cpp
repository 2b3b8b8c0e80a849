#include "UI/Day/DayViewCard.h"

#include <QMouseEvent>
#include <QPainter>

DayViewCard::DayViewCard(const QColor& fill, const QColor& border, double radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_border(border)
    , m_radius(radius)
{
}

void DayViewCard::restyle(const QColor& fill, const QColor& border)
{
    m_fill = fill;
    m_border = border;
    update();
}

void DayViewCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_border, 1));
    painter.setBrush(m_fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

void DayViewCard::mousePressEvent(QMouseEvent* event)
{
    // A press on the card never reaches the panel behind it, so it cannot drag the window.
    event->accept();
}
