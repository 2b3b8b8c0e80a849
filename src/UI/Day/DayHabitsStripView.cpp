/*
 * Stacks habit rows under a header, or reduces them to one summary line, with an optional check-in
 * prompt on top. configure() matches the row widgets to the data, counts the summary and stores
 * the prompt's day; applyVisibility() then shows the parts that fit the state and lays them out.
 * The collapsed flag and the prompt's day steer visibility, preferredHeight() and resizeEvent()
 * alike, so a change to one of these three needs the same change in the others. Actions from rows
 * and prompt buttons leave through send().
 */
#include "UI/Day/DayHabitsStripView.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayDivider.h"
#include "UI/Day/DayHabitRowView.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayButton.h"
#include "UI/Theme/ThemeFonts.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

DayHabitsStripView::DayHabitsStripView(QWidget* parent)
    : QWidget(parent)
    , m_divider(new DayDivider(false, this))
    , m_headerLabel(DayText::label(
          this, DayText::capsFont(10), BubbleTheme::tertiaryText(), Qt::AlignLeft, QStringLiteral("habitsHeader")))
    , m_summaryLabel(DayText::label(
          this, ThemeFonts::sans(11), BubbleTheme::tertiaryText(), Qt::AlignLeft, QStringLiteral("habitsSummary")))
    , m_checkInLabel(DayText::label(
          this, ThemeFonts::sans(11), BubbleTheme::accentBright(), Qt::AlignLeft, QStringLiteral("checkInLabel")))
    , m_checkInOpen(new DayButton(QStringLiteral("Open it"), DayButton::Style::secondary, QString(), {}, this))
    , m_checkInSkip(new DayButton(QStringLiteral("Skip"), DayButton::Style::ghost, QString(), {}, this))
{
    DayText::caps(*m_headerLabel, QStringLiteral("Habits"), 10, BubbleTheme::tertiaryText());
    for (DayButton* button : {m_checkInOpen, m_checkInSkip}) {
        button->textSize = 10.5;
        button->horizontalPadding = 16;
        button->verticalHeight = 22;
        button->hide();
    }
    m_checkInOpen->setObjectName(QStringLiteral("checkInOpen"));
    m_checkInSkip->setObjectName(QStringLiteral("checkInSkip"));
    // The day is read at click time, so the handler set once here follows later configure() calls.
    m_checkInOpen->onClick = [this] {
        if (m_checkInDay)
            send(DayAction::openCheckInDay(*m_checkInDay));
    };
    m_checkInSkip->onClick = [this] {
        if (m_checkInDay)
            send(DayAction::dismissCheckIn(*m_checkInDay));
    };
    m_checkInLabel->hide();
    m_summaryLabel->hide();
}

void DayHabitsStripView::send(const DayAction& action) const
{
    if (onAction)
        onAction(action);
}

void DayHabitsStripView::configure(
    const QList<DayHabitRow>& rows, const QString& dayLabel, const std::optional<CheckIn>& checkIn)
{
    // The row widgets must match the data in number before the loop indexes them.
    syncRows(rows.size());
    for (qsizetype index = 0; index < rows.size(); ++index)
        m_rows[index]->configure(rows[index], dayLabel);
    int met = 0;
    int due = 0;
    // Three habits ending in met, missed and off give "1 of 2": an off day is not due. A habit
    // without cells counts as due but not met.
    for (const DayHabitRow& row : rows) {
        if (!row.cells.isEmpty() && row.cells.last() == DayHabitRow::Cell::met)
            ++met;
        if (row.cells.isEmpty() || row.cells.last() != DayHabitRow::Cell::off)
            ++due;
    }
    m_summaryLabel->setText(due > 0 ? QStringLiteral("%1 of %2 habits ").arg(met).arg(due) + dayLabel
                                    : QStringLiteral("No habits ") + dayLabel);
    m_checkInDay = checkIn ? std::optional<QString>(checkIn->day) : std::nullopt;
    m_checkInLabel->setText(checkIn ? QStringLiteral("Nothing logged ") + checkIn->label : QString());
    applyVisibility();
}

void DayHabitsStripView::syncRows(qsizetype count)
{
    // Existing widgets are reused and only the surplus at the end is deleted. Deleting a child
    // also removes it from this widget.
    while (m_rows.size() > count)
        delete m_rows.takeLast();
    while (m_rows.size() < count) {
        auto* row = new DayHabitRowView(this);
        row->setObjectName(QStringLiteral("habitRow"));
        // Going through send() looks up onAction at the time of the action, so it may be set after
        // the rows exist.
        row->onAction = [this](const DayAction& action) { send(action); };
        m_rows.append(row);
    }
}

void DayHabitsStripView::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    applyVisibility();
}

void DayHabitsStripView::applyVisibility()
{
    m_headerLabel->setVisible(!m_collapsed);
    m_summaryLabel->setVisible(m_collapsed);
    for (DayHabitRowView* row : m_rows)
        row->setVisible(!m_collapsed);
    const bool prompt = m_checkInDay.has_value();
    m_checkInLabel->setVisible(prompt);
    m_checkInOpen->setVisible(prompt);
    m_checkInSkip->setVisible(prompt);
    // Changing what is shown does not by itself resize this widget, so the layout is run by hand.
    // The handler ignores its event, so null will do.
    resizeEvent(nullptr);
}

int DayHabitsStripView::preferredHeight() const
{
    const int prompt = m_checkInDay ? 30 : 0;
    if (m_collapsed)
        return prompt + 30;
    const int count = int(m_rows.size());
    if (count == 0)
        return prompt + 44;
    // Three rows take 33 + 48 + 10 + 14 = 105, or 135 with the prompt. The empty case returns
    // earlier because count - 1 would be negative.
    return prompt + 33 + 16 * count + 5 * (count - 1) + 14;
}

void DayHabitsStripView::resizeEvent(QResizeEvent*)
{
    const int w = width();
    m_divider->setGeometry(0, 0, w, 1);
    int top = 0;
    if (m_checkInDay) {
        // Placed from right to left: Skip fixes the edge for Open, and Open fixes the room left
        // for the label.
        const int skipWidth = m_checkInSkip->intrinsicWidth();
        m_checkInSkip->setGeometry(w - 16 - skipWidth, 5, skipWidth, int(m_checkInSkip->verticalHeight));
        const int openWidth = m_checkInOpen->intrinsicWidth();
        m_checkInOpen->setGeometry(
            m_checkInSkip->x() - 6 - openWidth, 5, openWidth, int(m_checkInOpen->verticalHeight));
        m_checkInLabel->setGeometry(16, 9, std::max(m_checkInOpen->x() - 24, 0), 15);
        // Everything below moves down by the same 30 that preferredHeight() adds for the prompt.
        top = 30;
    }
    if (m_collapsed) {
        m_summaryLabel->setGeometry(16, top + 9, std::max(w - 32, 0), 15);
        return;
    }
    m_headerLabel->setGeometry(16, top + 12, std::max(w - 32, 0), 13);
    // The pitch of 21 is a row height of 16 plus a gap of 5, as in preferredHeight().
    for (qsizetype index = 0; index < m_rows.size(); ++index)
        m_rows[index]->setGeometry(16, int(top + 33 + 21 * index), std::max(w - 32, 0), 16);
}

void DayHabitsStripView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_collapsed)
        return;
    // Records that a click, not setCollapsed(), opened the strip. Both flags and the visibility
    // are updated before the signal, so a directly connected slot already reads the expanded
    // preferredHeight().
    m_expandedByUser = true;
    m_collapsed = false;
    applyVisibility();
    Q_EMIT expandedByClick();
}

void DayHabitsStripView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor::fromRgbF(1, 1, 1, 0.015f));
}
