/*
 * Paints a filled dot whose opacity is driven by a looping animation. Each animation step stores a
 * new opacity and asks for a repaint. The animation runs between the show and hide events, so a
 * hidden dot causes no repaints.
 */
#include "UI/Day/DayViewPulseDot.h"

#include <QPainter>
#include <QVariantAnimation>

DayViewPulseDot::DayViewPulseDot(double size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_pulse(new QVariantAnimation(this))
{
    resize(int(size), int(size));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One second each way, forever.
    m_pulse->setStartValue(1.0);
    // The low point sits halfway, at 1000 of 2000 ms, and equal end values let the loop repeat
    // without a jump.
    m_pulse->setKeyValueAt(0.5, 0.3);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(2000);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        update();
    });
}

void DayViewPulseDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor color = m_color;
    // The pulse scales the colour's own alpha, so a colour at 0.5 dims to 0.15.
    color.setAlphaF(float(m_color.alphaF() * m_opacity));
    painter.setBrush(color);
    painter.drawEllipse(QRectF(rect()));
}

void DayViewPulseDot::showEvent(QShowEvent*)
{
    // After a stop, the animation begins again at full opacity.
    m_pulse->start();
}

void DayViewPulseDot::hideEvent(QHideEvent*)
{
    m_pulse->stop();
}
