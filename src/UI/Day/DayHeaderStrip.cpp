/*
 * Shows a day's name above its date and block count, with a clock at the right. configure() and
 * setClock() change separate labels, but both rerun the layout, because the clock's measured width
 * decides how much room the left labels get. Mouse events pass through the whole strip.
 */
#include "UI/Day/DayHeaderStrip.h"

#include "Engine/Day/DayFormat.h"
#include "Engine/Day/GoalDay.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayText.h"
#include "UI/Theme/ThemeFonts.h"

#include <QLabel>

#include <cmath>

DayHeaderStrip::DayHeaderStrip(QWidget* parent)
    : QWidget(parent)
    , m_dayLabel(DayText::label(this, ThemeFonts::sans(13, QFont::DemiBold), BubbleTheme::primaryText(), Qt::AlignLeft,
          QStringLiteral("dayLabel")))
    , m_detailLabel(DayText::label(
          this, ThemeFonts::mono(11), BubbleTheme::tertiaryText(), Qt::AlignLeft, QStringLiteral("detailLabel")))
    , m_clockLabel(DayText::label(this, ThemeFonts::mono(20, QFont::Medium), BubbleTheme::primaryText(), Qt::AlignRight,
          QStringLiteral("clockLabel")))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DayHeaderStrip::configure(const QString& day, const QString& today, int blocks)
{
    m_dayLabel->setText(GoalDay::label(day, today));
    const QString count = blocks == 1 ? QStringLiteral("1 block") : QStringLiteral("%1 blocks").arg(blocks);
    m_detailLabel->setText(DayFormat::shortDate(day) + QStringLiteral(" · ") + count);
    resizeEvent(nullptr);
}

void DayHeaderStrip::setClock(const QString& text)
{
    m_clockLabel->setText(text);
    // A new text can have a new width even though the strip's own size is unchanged.
    resizeEvent(nullptr);
}

void DayHeaderStrip::resizeEvent(QResizeEvent*)
{
    const int clockWidth = DayText::textWidth(*m_clockLabel) + 8;
    const int clockX = width() - 16 - clockWidth;
    m_clockLabel->setGeometry(clockX, int(std::floor(height() / 2.0 - 12)), clockWidth, 24);
    // At width 400 with a clock text 80 wide, the clock takes 88 and starts at 296. The labels get
    // 296 - 16 - 10 = 270, stopping 10 short of it.
    const int labelWidth = std::max(clockX - 16 - 10, 0);
    m_dayLabel->setGeometry(16, 9, labelWidth, 16);
    m_detailLabel->setGeometry(16, 27, labelWidth, 14);
}
