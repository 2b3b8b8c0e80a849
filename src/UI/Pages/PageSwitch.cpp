/*
 * Draws a checkable button as a pill-shaped track with a round knob; the button base keeps the
 * checked state, and painting reads it afresh each time.
 */
#include "UI/Pages/PageSwitch.h"

#include "UI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

PageSwitch::PageSwitch(const QString& accessibleLabel, QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setText(accessibleLabel);
    setAccessibleName(accessibleLabel);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void PageSwitch::setTint(const ThemeColor& tint)
{
    m_tint = tint;
    update();
}

void PageSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    // The half-pixel inset keeps the smooth edge inside the widget. At 32 by 18 the track is 31 by
    // 17 and the knob 13 wide, starting at x 2.5 when off and 16.5 when on.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(track, radius, radius);
    painter.fillPath(shape, Theme::color(isChecked() ? m_tint : Theme::ink.at(0.16), this));
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}
