#include "UI/Day/DayCard.h"

#include <QMouseEvent>
#include <QPainter>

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
    painter.setPen(QPen(m_border, 1));
    painter.setBrush(m_fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

void DayCard::mousePressEvent(QMouseEvent* event)
{
    // A press on the card never reaches the panel behind it, so it cannot drag the window.
    event->accept();
}
