/*
 * Paints equal segments across the full width from three public counts, which are read afresh at
 * each paint.
 */
#include "UI/Day/DayFocusDotsView.h"

#include "UI/Bubble/BubbleTheme.h"

#include <QPainter>

DayFocusDotsView::DayFocusDotsView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DayFocusDotsView::paintEvent(QPaintEvent*)
{
    // Also keeps the division below from seeing zero.
    if (planned < 1)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Gaps take 3 pixels each: width 97 with 4 planned gives segments of 22.
    const double segment = (width() - 3.0 * (planned - 1)) / planned;
    for (int index = 0; index < planned; ++index) {
        // The running test comes first, so that segment stays bright even when its index is below
        // done.
        painter.setBrush(index == running ? BubbleTheme::accentBright()
                : index < done            ? BubbleTheme::accent()
                                          : QColor::fromRgbF(1, 1, 1, 0.09f));
        painter.drawRoundedRect(QRectF(index * (segment + 3), 0, std::max(segment, 1.0), height()), 2.5, 2.5);
    }
}
