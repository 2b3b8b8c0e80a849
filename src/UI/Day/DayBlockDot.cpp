/*
 * Paints a small circle at the top left, filled for done and running blocks and outlined for the
 * rest, with a thin line below it when there is room.
 */
#include "UI/Day/DayBlockDot.h"

#include "UI/Bubble/BubbleTheme.h"

#include <QPainter>

DayBlockDot::DayBlockDot(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DayBlockDot::setState(DaySnapshot::BlockState state)
{
    m_state = state;
    update();
}

void DayBlockDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The line spans x 3.5 to 4.5, centred under the circle's middle at 4. A height of 40 gives a
    // 29 pixel line from y 11.
    if (height() > 12)
        painter.fillRect(QRectF(3.5, 11, 1, height() - 11), BubbleTheme::rowBorder());
    // The half-pixel inset keeps the outline inside the 8 pixel box.
    const QRectF circle = QRectF(0, 0, 8, 8).adjusted(0.5, 0.5, -0.5, -0.5);
    using State = DaySnapshot::BlockState;
    switch (m_state) {
    case State::done:
    case State::running:
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_state == State::done ? BubbleTheme::done() : BubbleTheme::accent());
        break;
    case State::skipped:
        painter.setPen(QPen(BubbleTheme::faintText(), 1));
        break;
    case State::missed:
        painter.setPen(QPen(BubbleTheme::rowBorderHover(), 1));
        break;
    case State::upcoming:
        painter.setPen(QPen(BubbleTheme::tertiaryText(), 1));
        break;
    }
    painter.drawEllipse(circle);
}
