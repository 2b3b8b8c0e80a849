/*
 * Draws a faint one-pixel rule across the middle of the row, between a dot on the left and a time
 * label on the right. resizeEvent() places the two children and paintEvent() fits the rule between
 * them, so their fixed offsets have to change together.
 */
#include "UI/Day/DayNowLineView.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayPulseDot.h"
#include "UI/Theme/ThemeFonts.h"

#include <QLabel>
#include <QPainter>

#include <cmath>

DayNowLineView::DayNowLineView(QWidget* parent)
    : QWidget(parent)
    , m_dot(new DayPulseDot(7, BubbleTheme::accent(), this))
    , m_timeLabel(DayText::label(
          this, ThemeFonts::mono(10, QFont::Medium), BubbleTheme::accent(), Qt::AlignRight, QStringLiteral("nowTime")))
{
    // Mouse events pass through to whatever lies beneath the line.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DayNowLineView::setTime(const QString& text)
{
    m_timeLabel->setText(text);
}

void DayNowLineView::resizeEvent(QResizeEvent*)
{
    const double middle = height() / 2.0;
    m_dot->setGeometry(66, int(std::floor(middle - 3.5)), 7, 7);
    m_timeLabel->setGeometry(width() - 14 - 66, int(std::floor(middle - 7)), 66, 14);
}

void DayNowLineView::paintEvent(QPaintEvent*)
{
    QColor rule = BubbleTheme::accent();
    rule.setAlphaF(0.35f);
    // At a width of 400 the label starts at 320 and the rule is 233 wide: it runs from 79 to 312
    // and stops 8 pixels short of the label. A narrow widget gives 0, not a negative width.
    const int ruleWidth = std::max(m_timeLabel->x() - 8 - 66 - 13, 0);
    QPainter(this).fillRect(QRect(79, int(std::floor(height() / 2.0)), ruleWidth, 1), rule);
}
