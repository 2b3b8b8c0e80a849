/*
 * Draws one glyph as an unfilled outline in a themed colour. The setters just store a value and
 * ask for a repaint, and paintEvent builds pen and path afresh from the stored values.
 */
#include "UI/Control/SidebarIcon.h"

#include "UI/Control/GlyphShape.h"
#include "UI/Theme/Theme.h"

#include <QPainter>

#include <cmath>

SidebarIcon::SidebarIcon(SidebarGlyph glyph, double size, bool bold, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_size(size)
    , m_bold(bold)
    , m_colour(Theme::inkSoft)
{
    // Mouse events pass to the widget beneath, so an icon lying on a row doesn't take the row's
    // clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void SidebarIcon::setBold(bool bold)
{
    m_bold = bold;
    update();
}

void SidebarIcon::setColor(const ThemeColor& colour)
{
    m_colour = colour;
    update();
}

QPen SidebarIcon::strokePen(bool bold, const QColor& colour)
{
    QPen pen(colour, bold ? 1.75 : 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    return pen;
}

QSize SidebarIcon::sizeHint() const
{
    // Rounded up so a fractional size still fits: 17.5 gives a side of 18, and paintEvent centres
    // the square with 0.25 to spare on each side.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void SidebarIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    painter.setPen(strokePen(m_bold, Theme::color(m_colour, this)));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(GlyphShape::path(m_glyph, square));
}
