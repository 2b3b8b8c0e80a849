/*
 * Draws a checkable button as a track with a knob. QAbstractButton keeps the checked state and
 * handles clicks, so painting only reads it. The size hint and the painting take their numbers
 * from the same metrics, which keeps the fixed widget size and the drawn shape in step.
 */
#include "UI/Kit/ToggleSwitch.h"

#include <QPainter>
#include <QPainterPath>

namespace {

struct SwitchMetrics
{
    QSize size;
    // How far the track sits inside the widget's edge; half a pixel keeps its outline crisp.
    double edge;
    // The gap between the knob and the track.
    double knobInset;
    ThemeColor off;
};

SwitchMetrics metrics(ToggleSwitchSize size)
{
    // The small size leaves the switch for the final return, which also covers a value outside the
    // enumerators.
    switch (size) {
    case ToggleSwitchSize::mini:
        return {{26, 15}, 0.5, 1.5, Theme::ink.at(0.16)};
    case ToggleSwitchSize::regular:
        return {{38, 22}, 0, 2, Theme::ink.at(0.18)};
    case ToggleSwitchSize::small:
        break;
    }
    return {{32, 18}, 0.5, 2, Theme::ink.at(0.16)};
}

} // namespace

ToggleSwitch::ToggleSwitch(ToggleSwitchSize size, const QString& accessibleLabel, QWidget* parent)
    : QAbstractButton(parent)
    , m_size(size)
{
    setCheckable(true);
    setText(accessibleLabel);
    setAccessibleName(accessibleLabel);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize ToggleSwitch::sizeHint() const
{
    return metrics(m_size).size;
}

void ToggleSwitch::setTint(const ThemeColor& tint)
{
    m_tint = tint;
    update();
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    const SwitchMetrics shape = metrics(m_size);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so track and knob fade alike.
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF track = QRectF(rect()).adjusted(shape.edge, shape.edge, -shape.edge, -shape.edge);
    const double radius = track.height() / 2;
    QPainterPath outline;
    outline.addRoundedRect(track, radius, radius);
    painter.fillPath(outline, Theme::color(isChecked() ? m_tint : shape.off, this));
    const double inset = shape.knobInset;
    // The regular size has a track of 38 by 22 and an inset of 2: the knob is 18 across and its
    // left edge is at 2 when off, 18 when on.
    const double knob = track.height() - 2 * inset;
    const double x = isChecked() ? track.right() - inset - knob : track.left() + inset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(QRectF(x, track.top() + inset, knob, knob));
}
