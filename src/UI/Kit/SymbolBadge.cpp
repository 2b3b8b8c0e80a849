/*
 * Paints a circle or rounded square, an optional border, and then the symbol through
 * Pictograms::paint, in that order so the symbol stays on top. Colours are resolved at each paint;
 * the side and point size are fixed at construction.
 */
#include "UI/Kit/SymbolBadge.h"

#include "UI/Kit/Pictograms.h"
#include "UI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

SymbolBadge::SymbolBadge(const QString& symbol, double points, const ThemeColor& colour, double side,
    const ThemeColor& fill, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_points(points)
    , m_colour(colour)
    , m_fill(fill)
    , m_border(FixedColor::clear)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Rounded up, so a side of 22.4 gives 23 pixels and never less than was asked for.
    const int pixels = int(std::ceil(side));
    setFixedSize(pixels, pixels);
}

void SymbolBadge::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolBadge::setColors(const ThemeColor& colour, const ThemeColor& fill)
{
    m_colour = colour;
    m_fill = fill;
    update();
}

void SymbolBadge::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void SymbolBadge::setBorder(const ThemeColor& border)
{
    m_border = border;
    update();
}

void SymbolBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the one-wide border covers 0 to 1 and is not clipped at the widget's edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    if (m_cornerRadius > 0)
        shape.addRoundedRect(frame, m_cornerRadius, m_cornerRadius);
    else
        shape.addEllipse(frame);
    painter.fillPath(shape, Theme::color(m_fill, this));
    if (m_border.opacity > 0) {
        painter.setPen(QPen(Theme::color(m_border, this), 1));
        painter.drawPath(shape);
    }
    // The symbol's box is 1.3 times the point size: 10 points in a badge of 24 give a box of 13
    // starting at 5.5.
    const QRectF box((width() - m_points * 1.3) / 2, (height() - m_points * 1.3) / 2, m_points * 1.3, m_points * 1.3);
    Pictograms::paint(painter, PictogramFamily::overlay, m_symbol, box, m_points, Theme::color(m_colour, this));
}
