/*
 * Draws a checkable button as a rounded track with a white knob, left when off and right when on;
 * QAbstractButton does the toggling.
 */
#include "UI/Pages/ToggleSwitch.h"

#include "UI/Theme/Theme.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(isChecked() ? Theme::forestFill : Theme::ink.at(0.16), this));
    painter.drawRoundedRect(track, radius, radius);
    // At 26 by 15 the track is 25 by 14, so the knob is 11 wide and starts at x 2 when off, 13
    // when on.
    const double knob = track.height() - 3;
    const double x = isChecked() ? track.right() - knob - 1.5 : track.left() + 1.5;
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}
