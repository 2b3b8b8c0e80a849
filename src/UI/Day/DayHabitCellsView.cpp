/*
 * Paints a row of small rounded squares, one per day state, from the list given to setCells().
 * Days that are off get an outline, and the others a solid colour from fill(). The widget lets
 * mouse events through, so its parent handles clicks.
 */
#include "UI/Day/DayHabitCellsView.h"

#include "UI/Bubble/BubbleTheme.h"

#include <QPainter>

DayHabitCellsView::DayHabitCellsView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DayHabitCellsView::setCells(const QList<DayHabitRow::Cell>& cells)
{
    m_cells = cells;
    update();
}

// The index must lie within the current cells; it is not checked here.
QColor DayHabitCellsView::fill(qsizetype index) const
{
    switch (m_cells[index]) {
    case DayHabitRow::Cell::met:
        // The newest seven cells get the stronger accent: with fourteen cells, those are indexes 7
        // to 13.
        return index >= m_cells.size() - 7 ? BubbleTheme::accent() : BubbleTheme::accentSoft();
    case DayHabitRow::Cell::started: {
        QColor color = BubbleTheme::accent();
        color.setAlphaF(0.28f);
        return color;
    }
    case DayHabitRow::Cell::missed:
        return QColor::fromRgbF(1, 1, 1, 0.06f);
    case DayHabitRow::Cell::off:
        break;
    }
    return Qt::transparent;
}

void DayHabitCellsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype index = 0; index < m_cells.size(); ++index) {
        // Cells are 8 wide at a pitch of 10, so fourteen take 13 * 10 + 8 = 138.
        const QRectF cell(10.0 * double(index), 0, 8, 8);
        if (m_cells[index] == DayHabitRow::Cell::off) {
            painter.setPen(QPen(BubbleTheme::rowBorder(), 1));
            painter.setBrush(Qt::NoBrush);
            // The half-pixel inset keeps the one-pixel outline inside the cell.
            painter.drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill(index));
            painter.drawRoundedRect(cell, 2, 2);
        }
    }
}
