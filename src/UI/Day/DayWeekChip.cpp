/*
 * Shows one day as three stacked labels on a painted rounded card and calls onClick when pressed.
 * All content arrives through configure, which can be called again to show another day in the same
 * chip. Label colours are set there, while the card's fill and border are picked in paintEvent
 * from the stored selection flag.
 */
#include "UI/Day/DayWeekChip.h"

#include "Engine/Day/DayFormat.h"
#include "Engine/Day/GoalDay.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayText.h"
#include "UI/Theme/ThemeFonts.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

DayWeekChip::DayWeekChip(QWidget* parent)
    : QWidget(parent)
    , m_weekdayLabel(DayText::label(this, DayText::capsFont(9), BubbleTheme::faintText(), Qt::AlignHCenter))
    , m_numberLabel(
          DayText::label(this, ThemeFonts::sans(15, QFont::Medium), BubbleTheme::primaryText(), Qt::AlignHCenter))
    , m_countLabel(DayText::label(this, ThemeFonts::mono(9), BubbleTheme::faintText(), Qt::AlignHCenter))
{
    setCursor(Qt::PointingHandCursor);
}

void DayWeekChip::configure(const QString& day, const QString& today, int count, bool selected)
{
    m_day = day;
    m_selected = selected;
    const DayFormat::Chip chip = DayFormat::chip(day);
    // On the accent fill of a selected chip, the two small labels use the on-accent colour at 62 %
    // opacity, so the day number stands out.
    QColor dim = BubbleTheme::onAccent();
    dim.setAlphaF(0.62f);
    const QColor small = selected ? dim : BubbleTheme::faintText();
    DayText::caps(*m_weekdayLabel, chip.weekday, 9, small);
    m_numberLabel->setText(chip.number);
    DayText::setColor(*m_numberLabel, selected ? BubbleTheme::onAccent() : BubbleTheme::secondaryText());
    // A count of 0 reads "empty", 1 reads "1 block" and 3 reads "3 blocks".
    m_countLabel->setText(count == 0 ? QStringLiteral("empty")
            : count == 1             ? QStringLiteral("1 block")
                                     : QStringLiteral("%1 blocks").arg(count));
    DayText::setColor(*m_countLabel, small);
    setToolTip(GoalDay::label(day, today));
    // The labels repaint themselves, but the card behind them depends on m_selected and needs its
    // own repaint.
    update();
}

void DayWeekChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_selected ? BubbleTheme::accent() : BubbleTheme::rowBorder(), 1));
    painter.setBrush(m_selected ? BubbleTheme::accent() : QColor::fromRgbF(1, 1, 1, 0.03f));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
}

void DayWeekChip::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from travelling on to the parent widget.
    event->accept();
    // Runs on the press itself, without waiting for the release.
    if (onClick)
        onClick();
}

void DayWeekChip::resizeEvent(QResizeEvent*)
{
    // The rows have fixed positions and end at 47, which fits the chip height of 48 that
    // DayWeekStrip sets; only the width follows the chip.
    m_weekdayLabel->setGeometry(0, 7, width(), 11);
    m_numberLabel->setGeometry(0, 19, width(), 18);
    m_countLabel->setGeometry(0, 36, width(), 11);
}
