/*
 * Shows one habit as a name, a strip of day cells and a streak, and turns input into DayAction
 * values for onAction. configure() copies the row's id and texts in; until then there is no id and
 * presses do nothing. Mouse input over the cells arrives here because the cells view ignores it,
 * and press() decides from geometry alone whether the last cell was hit.
 */
#include "UI/Day/DayHabitRowView.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayHabitCellsView.h"
#include "UI/Day/DayText.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemeStyleSheets.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <cmath>

DayHabitRowView::DayHabitRowView(QWidget* parent)
    : QWidget(parent)
    , m_nameLabel(DayText::label(
          this, ThemeFonts::sans(11), BubbleTheme::secondaryText(), Qt::AlignLeft, QStringLiteral("habitName")))
    , m_cellsView(new DayHabitCellsView(this))
    , m_streakLabel(DayText::label(
          this, ThemeFonts::mono(10), BubbleTheme::faintText(), Qt::AlignRight, QStringLiteral("habitStreak")))
{
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // follow hovering.
    setMouseTracking(true);
}

void DayHabitRowView::configure(const DayHabitRow& row, const QString& dayLabel)
{
    m_habitID = row.id;
    m_nameLabel->setText(row.name);
    m_cellsView->setCells(row.cells);
    m_streakLabel->setText(row.streak >= 1 ? QStringLiteral("%1d").arg(row.streak) : QStringLiteral("—"));
    // The streak shows from 1 day, but takes the accent colour only from 3 on; 0 shows a dash.
    DayText::setColor(*m_streakLabel, row.streak > 2 ? BubbleTheme::accent() : BubbleTheme::faintText());
    // The last cell stands for the day shown. If the habit is off that day, the tooltip says so
    // instead of giving a count against the target.
    if (!row.cells.isEmpty() && row.cells.last() == DayHabitRow::Cell::off)
        setToolTip(row.name + QStringLiteral(" · ") + row.cadence + QStringLiteral(" — not ") + dayLabel);
    else
        setToolTip(QStringLiteral("%1 of %2 ").arg(row.count).arg(row.target) + dayLabel + QStringLiteral(" · ")
            + row.cadence);
    resizeEvent(nullptr);
}

void DayHabitRowView::press(const QPointF& point, Qt::KeyboardModifiers modifiers)
{
    const QRect cells = m_cellsView->geometry();
    const double right = cells.x() + cells.width();
    // Only the rightmost 10 pixels count: in the 138-wide view they start at 128, covering the
    // last cell at 130 and the gap before it.
    if (!m_habitID || !QRectF(cells).contains(point) || point.x() < right - 10)
        return;
    if (onAction)
        onAction(DayAction::logHabit(*m_habitID, modifiers.testFlag(Qt::AltModifier) ? -1 : 1));
}

void DayHabitRowView::mousePressEvent(QMouseEvent* event)
{
    // Accepting every button keeps the press from reaching the parent strip.
    event->accept();
    if (event->button() == Qt::LeftButton)
        press(event->position(), event->modifiers());
}

void DayHabitRowView::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(m_cellsView->geometry().contains(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

std::unique_ptr<QMenu> DayHabitRowView::contextMenu()
{
    auto menu = std::make_unique<QMenu>();
    menu->setStyleSheet(ThemeStyleSheets::menu(ThemeStyleSheets::shelfMenuColors()));
    // Passing this as context ties the handler to the row's lifetime. The menu has no parent, so
    // the caller owns it.
    menu->addAction(QStringLiteral("Open settings…"), this, [this] {
        if (onAction)
            onAction(DayAction::plain(DayAction::Kind::openHabitSettings));
    });
    return menu;
}

void DayHabitRowView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // The temporary menu lives until exec() returns, then is deleted.
    contextMenu()->exec(event->globalPos());
}

void DayHabitRowView::resizeEvent(QResizeEvent*)
{
    const double middle = height() / 2.0;
    // The 177 is 138 for cells, a gap of 9 and 30 for the streak. At width 300 the cells start at
    // 123 and the name gets 114. The cells go first because the name's width is read from their
    // position.
    m_cellsView->setGeometry(width() - 177, int(std::floor(middle - 4)), 138, 8);
    m_streakLabel->setGeometry(width() - 30, int(std::floor(middle - 7)), 30, 14);
    m_nameLabel->setGeometry(0, int(std::floor(middle - 8)), std::max(m_cellsView->x() - 9, 0), 16);
}
