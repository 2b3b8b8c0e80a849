/*
 * Paints a rounded background in layers: fill, tint, then border. Colours are resolved during
 * painting, so the setters just store a value and ask for a repaint. A descendant can find its
 * panel with around and then use shapeIn to get the panel's outline in its own coordinates.
 */
#include "UI/Kit/RoundedPanel.h"

#include "UI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

RoundedPanel::RoundedPanel(double radius, const ThemeColor& fill, const ThemeColor& border, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_fill(fill)
    , m_tint(FixedColor::clear)
    , m_border(border)
{
}

void RoundedPanel::setFill(const ThemeColor& fill)
{
    m_fill = fill;
    update();
}

void RoundedPanel::setTint(const ThemeColor& tint)
{
    m_tint = tint;
    update();
}

void RoundedPanel::setBorder(const ThemeColor& border, double width)
{
    m_border = border;
    m_borderWidth = width;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, Theme::color(m_fill, this));
    painter.fillPath(shape, Theme::color(m_tint, this));
    // Inside the edge, so the border never enlarges the panel.
    const double inset = m_borderWidth / 2;
    QPainterPath edge;
    // The pen straddles its path, so the path moves in by half the width and the radius shrinks as
    // much: radius 12 with width 2 strokes a radius of 11.
    edge.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius - inset, m_radius - inset);
    painter.setPen(QPen(Theme::color(m_border, this), m_borderWidth));
    painter.drawPath(edge);
}

QPainterPath RoundedPanel::shapeIn(const QWidget& descendant) const
{
    QPainterPath shape;
    // The panel must be an ancestor of the descendant for this mapping. A child at (10, 20) gets a
    // path starting at (-10, -20).
    shape.addRoundedRect(QRectF(QPointF(descendant.mapFrom(this, QPoint(0, 0))), QSizeF(size())), m_radius, m_radius);
    return shape;
}

const RoundedPanel* RoundedPanel::around(const QWidget& widget)
{
    for (const QWidget* w = widget.parentWidget(); w; w = w->parentWidget()) {
        if (const auto* panel = qobject_cast<const RoundedPanel*>(w))
            return panel;
    }
    return nullptr;
}
