/*
 * Shows one symbol in a fixed square, resolving its colour at each paint. The square depends on
 * the point size alone, so a new name or colour needs a repaint but no new layout.
 */
#include "UI/Kit/SymbolView.h"

#include "UI/Kit/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QPainter>

#include <cmath>

SymbolView::SymbolView(const QString& name, double points, const ThemeColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_points(points)
    , m_colour(colour)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void SymbolView::setName(const QString& name)
{
    m_name = name;
    update();
}

void SymbolView::setColor(const ThemeColor& colour)
{
    m_colour = colour;
    update();
}

QSize SymbolView::sizeHint() const
{
    // Leaves room around the glyph: 12 points give 15.6, rounded up to 16.
    const int side = int(std::ceil(m_points * 1.3));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Symbols::paint(painter, m_name, rect(), m_points, Theme::color(m_colour, this));
}
