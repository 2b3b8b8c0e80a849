#include "UI/Kit/DayPulseDot.h"

#include <QPainter>
#include <QPropertyAnimation>

DayPulseDot::DayPulseDot(int size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
{
    resize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* pulse = new QPropertyAnimation(this, "dotOpacity", this);
    pulse->setObjectName(QStringLiteral("pulse"));
    pulse->setDuration(2000);
    pulse->setKeyValueAt(0, 1.0);
    pulse->setKeyValueAt(0.5, 0.3);
    pulse->setKeyValueAt(1, 1.0);
    pulse->setLoopCount(-1);
    pulse->start();
}

void DayPulseDot::setDotOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

void DayPulseDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(rect()));
}
