/*
 * Paints a filled rounded rectangle with an optional solid or dashed outline, all described by one
 * look value; setting an equal look skips the repaint.
 */
#include "UI/Pages/RoundedPanel.h"

#include "UI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

RoundedPanel::RoundedPanel(Look look, QWidget* parent)
    : QWidget(parent)
    , m_look(look)
{
}

void RoundedPanel::setLook(const Look& look)
{
    if (look == m_look)
        return;
    m_look = look;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(outer, m_look.radius, m_look.radius);
    painter.fillPath(shape, Theme::color(m_look.fill, this));
    // Also keeps a zero width out of the dash division below.
    if (m_look.border.opacity <= 0 || m_look.borderWidth <= 0)
        return;
    // Half the pen width inward keeps the whole stroke inside the widget.
    const double inset = m_look.borderWidth / 2;
    QPen pen(Theme::color(m_look.border, this), m_look.borderWidth);
    // Qt counts dashes in pen widths: a dash of 4 with a width of 2 becomes 2.
    if (m_look.dash > 0)
        pen.setDashPattern({m_look.dash / m_look.borderWidth, m_look.dash / m_look.borderWidth});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double radius = std::max(0.0, m_look.radius - inset);
    painter.drawRoundedRect(outer.adjusted(inset, inset, -inset, -inset), radius, radius);
}
