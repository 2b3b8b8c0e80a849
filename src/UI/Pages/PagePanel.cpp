/*
 * Paints a rounded rectangle in two passes, fill and then stroke, resolving both theme colours at
 * each paint; the setters store their values and schedule a repaint.
 */
#include "UI/Pages/PagePanel.h"

#include "UI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

PagePanel::PagePanel(const ThemeColor& fill, const ThemeColor& stroke, double cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_stroke(stroke)
    , m_cornerRadius(cornerRadius)
{
}

void PagePanel::setFill(const ThemeColor& fill)
{
    m_fill = fill;
    update();
}

void PagePanel::setStroke(const ThemeColor& stroke, double width)
{
    m_stroke = stroke;
    m_strokeWidth = width;
    update();
}

void PagePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(shape, Theme::color(m_fill, this));
    // A pen is centred on its path, so the path moves in by half the width: for width 1 and radius
    // 10, by 0.5 with radius 9.5.
    const double inset = m_strokeWidth / 2;
    QPainterPath edge;
    edge.addRoundedRect(
        QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_cornerRadius - inset, m_cornerRadius - inset);
    painter.strokePath(edge, QPen(Theme::color(m_stroke, this), m_strokeWidth));
}
