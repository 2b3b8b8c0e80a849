#include "UI/Kit/DayCard.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

DayCard::DayCard(const QColor& fill, const QColor& border, double radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_border(border)
    , m_radius(radius)
{
}

void DayCard::restyle(const QColor& fill, const QColor& border)
{
    m_fill = fill;
    m_border = border;
    update();
}

void DayCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    painter.fillPath(shape, m_fill);
    painter.setPen(QPen(m_border, 1));
    painter.drawPath(shape);
}

void DayCard::mousePressEvent(QMouseEvent* event)
{
    // A press on the card never reaches the panel behind it, so it cannot drag the window.
    event->accept();
}
