/*
 * Paints a rounded card background and offers an empty column for a subclass to fill. Colours are
 * resolved against the widget at each paint, so a repaint is enough to pick up another appearance.
 */
#include "UI/Pages/Settings/StatusCard.h"

#include "UI/Theme/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

StatusCard::StatusCard(
    const ThemeColor& wash, double lightWashOpacity, const ThemeColor& border, const QMargins& insets, QWidget* parent)
    : QWidget(parent)
    , m_wash(wash)
    , m_lightWashOpacity(lightWashOpacity)
    , m_border(border)
{
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(insets);
    m_body->setSpacing(0);
}

double StatusCard::washOpacity() const
{
    return Theme::appearanceOf(this) == ThemeAppearance::dark ? 0.55 : m_lightWashOpacity;
}

void StatusCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a unit off each side keeps the 1-wide stroke inside the widget: at 200 by 100 the frame
    // runs from 0.5 to 199.5 and from 0.5 to 99.5, so no edge of the border is cut off.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 12, 12);
    QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
    gradient.setColorAt(0, Theme::color(m_wash.at(washOpacity()), this));
    gradient.setColorAt(1, Theme::color(Theme::cream.at(0.82), this));
    painter.fillPath(shape, gradient);
    painter.strokePath(shape, QPen(Theme::color(m_border, this), 1));
}
