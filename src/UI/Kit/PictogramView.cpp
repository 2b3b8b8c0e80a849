#include "UI/Kit/PictogramView.h"

#include "UI/Theme/Theme.h"

#include <QPainter>

PictogramView::PictogramView(
    PictogramFamily family, const QString& name, double points, const ThemeColor& colour, QWidget* parent)
    : PictogramView(family, name, points, colour, Pictograms::glyphSize(points), parent)
{
}

PictogramView::PictogramView(
    PictogramFamily family, const QString& name, double points, const ThemeColor& colour, QSize box, QWidget* parent)
    : QWidget(parent)
    , m_family(family)
    , m_name(name)
    , m_points(points)
    , m_colour(colour)
    , m_box(box)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(box);
}

void PictogramView::setName(const QString& name)
{
    m_name = name;
    update();
}

void PictogramView::setColor(const ThemeColor& colour)
{
    m_colour = colour;
    update();
}

void PictogramView::setBoxSize(QSize box)
{
    m_box = box;
    setFixedSize(box);
}

void PictogramView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Pictograms::paint(painter, m_family, m_name, QRectF(rect()), m_points, Theme::color(m_colour, this));
}
