/*
 * Shows a one-to-five rating as a row of dots with a text value. A click only reports its number
 * through onPick; the dots and text change when showRating is called, so the owner decides what is
 * displayed.
 */
#include "UI/Day/DayFocusRatingCard.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayRatingDot.h"
#include "UI/Day/DayText.h"
#include "UI/Theme/ThemeFonts.h"

#include <QLabel>

#include <cmath>

DayFocusRatingCard::DayFocusRatingCard(QWidget* parent)
    : DayCard(BubbleTheme::rowFill(), BubbleTheme::rowBorder(), 10, parent)
    , m_titleLabel(DayText::label(this, DayText::capsFont(10), BubbleTheme::secondaryText()))
    , m_valueLabel(DayText::label(
          this, ThemeFonts::mono(10), BubbleTheme::secondaryText(), Qt::AlignRight, QStringLiteral("ratingValue")))
{
    DayText::caps(*m_titleLabel, QStringLiteral("Focus felt like"), 10, BubbleTheme::secondaryText());
    m_valueLabel->setText(QStringLiteral("—"));
    for (int value = 1; value <= 5; ++value) {
        auto* dot = new DayRatingDot(this);
        dot->setObjectName(QStringLiteral("ratingDot%1").arg(value));
        // Captures value by copy, so each dot keeps its own number after the loop ends.
        dot->onClick = [this, value] {
            if (onPick)
                onPick(value);
        };
        m_dots.append(dot);
    }
}

void DayFocusRatingCard::showRating(int focus)
{
    for (qsizetype index = 0; index < m_dots.size(); ++index) {
        // Indexes start at 0, so a rating of 3 fills dots 0 to 2 and 0 fills none.
        m_dots[index]->filled = index < focus;
        m_dots[index]->update();
    }
    m_valueLabel->setText(focus < 1 ? QStringLiteral("—") : QStringLiteral("%1/5").arg(focus));
}

void DayFocusRatingCard::resizeEvent(QResizeEvent*)
{
    m_valueLabel->setGeometry(width() - 41, 14, 30, 14);
    // Works leftward from the value: at width 300 it sits at 259, the dots run from 168 to 249,
    // and the title ends at 160.
    const int firstX = m_valueLabel->x() - 91;
    const int y = int(std::floor(height() / 2.0 - 6.5));
    for (qsizetype index = 0; index < m_dots.size(); ++index)
        m_dots[index]->setGeometry(int(firstX + 17 * index), y, 13, 13);
    m_titleLabel->setGeometry(11, 14, std::max(firstX - 19, 0), 14);
}
