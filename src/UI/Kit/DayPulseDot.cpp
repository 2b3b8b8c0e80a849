/*
 * Draws a filled circle whose opacity is driven by a property animation. The animation writes
 * dotOpacity by name, its setter repaints the dot, and the show and hide events start and stop it.
 */
#include "UI/Kit/DayPulseDot.h"

#include <QPainter>
#include <QPropertyAnimation>

DayPulseDot::DayPulseDot(double size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_pulse(new QPropertyAnimation(this, "dotOpacity", this))
{
    resize(int(size), int(size));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pulse->setObjectName(QStringLiteral("pulse"));
    m_pulse->setDuration(2000);
    // The cycle ends on the value it starts with, so the endless loops join without a jump.
    m_pulse->setKeyValueAt(0, 1.0);
    m_pulse->setKeyValueAt(0.5, 0.3);
    m_pulse->setKeyValueAt(1, 1.0);
    m_pulse->setLoopCount(-1);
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

void DayPulseDot::showEvent(QShowEvent*)
{
    // Starting a stopped animation rewinds it, so each showing begins at full opacity.
    m_pulse->start();
}

void DayPulseDot::hideEvent(QHideEvent*)
{
    m_pulse->stop();
}
