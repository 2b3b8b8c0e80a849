/*
 * Stacks a framed plus sign, a wrapped message and one or two centred buttons for a day with no
 * blocks. configure() picks the wording and whether copying is offered, then lays the children out
 * again. Clicks leave as DayAction values through onAction. preferredHeight() repeats the vertical
 * sums of resizeEvent(), so the two have to change together.
 */
#include "UI/Day/DayRailEmptyView.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayButton.h"
#include "UI/Theme/ThemeFonts.h"

#include <QLabel>
#include <QPainter>

#include <cmath>

DayRailEmptyView::DayRailEmptyView(QWidget* parent)
    : QWidget(parent)
    , m_glyph(DayText::label(this, ThemeFonts::mono(16), BubbleTheme::faintText(), Qt::AlignHCenter))
    , m_message(DayText::label(
          this, ThemeFonts::sans(13), BubbleTheme::tertiaryText(), Qt::AlignHCenter, QStringLiteral("emptyMessage")))
    , m_planButton(new DayButton(QStringLiteral("Plan the day"), DayButton::Style::primary, QString(), {}, this))
    , m_copyButton(new DayButton(QStringLiteral("Copy today"), DayButton::Style::secondary, QString(), {}, this))
{
    m_glyph->setText(QStringLiteral("+"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_planButton->setObjectName(QStringLiteral("emptyPlan"));
    m_copyButton->setObjectName(QStringLiteral("emptyCopy"));
    // onAction is read at click time, so it may be set or replaced after construction.
    m_planButton->onClick = [this] {
        if (onAction)
            onAction(DayAction::plain(DayAction::Kind::openPlanner));
    };
    m_copyButton->onClick = [this] {
        if (onAction)
            onAction(DayAction::plain(DayAction::Kind::copyToday));
    };
}

// A past day changes only the wording; the plan button still sends openPlanner. The label is
// lowercased there because it falls in mid-sentence, while otherwise it opens one.
void DayRailEmptyView::configure(const QString& dayLabel, bool canCopyToday, bool isPast)
{
    if (isPast) {
        m_message->setText(QStringLiteral("Nothing was planned for ") + dayLabel.toLower()
            + QStringLiteral(". You can still write it down ") + QStringLiteral("after the fact."));
        m_planButton->setTitle(QStringLiteral("Fill it in"));
    } else {
        m_message->setText(dayLabel
            + QStringLiteral(" is still open. Divide it into blocks and the panel will keep pace ")
            + QStringLiteral("with them."));
        m_planButton->setTitle(QStringLiteral("Plan the day"));
    }
    m_copyButton->setVisible(canCopyToday);
    // The message height and the number of buttons can change while the widget keeps its size, and
    // Qt would then send no resize. The handler ignores its event, so null is fine.
    resizeEvent(nullptr);
}

int DayRailEmptyView::preferredHeight(int width) const
{
    // A message 40 high needs 40 + 48 + 16 + 28 = 132: it starts at 48, a gap of 16 follows, and
    // 28 is left for the buttons.
    return DayText::textHeight(*m_message, std::max(width - 48, 1)) + 48 + 16 + 28;
}

void DayRailEmptyView::resizeEvent(QResizeEvent*)
{
    const int w = width();
    m_glyph->setGeometry(int(std::floor((w - 34) / 2.0)), 0, 34, 34);
    const int messageHeight = DayText::textHeight(*m_message, std::max(w - 48, 1));
    m_message->setGeometry(24, 48, std::max(w - 48, 1), messageHeight);
    const int y = messageHeight + 48 + 16;
    QList<DayButton*> shown {m_planButton};
    // isHidden() reads the button's own flag; isVisible() would also be false while a parent is
    // not shown, and the button would miss its place.
    if (!m_copyButton->isHidden())
        shown.append(m_copyButton);
    // Starts at -7 to cancel the gap added after the last button: widths 100 and 80 give -7 + 107
    // + 87 = 187, which is 100 + 7 + 80.
    int total = -7;
    for (DayButton* button : shown)
        total += button->intrinsicWidth() + 7;
    int x = int(std::floor((w - total) / 2.0));
    for (DayButton* button : shown) {
        button->setGeometry(x, y, button->intrinsicWidth(), int(button->verticalHeight));
        x += button->intrinsicWidth() + 7;
    }
}

void DayRailEmptyView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(BubbleTheme::rowBorderHover(), 1));
    painter.setBrush(Qt::NoBrush);
    // Insetting by half the pen width keeps the 1-pixel outline inside the label's square.
    painter.drawRoundedRect(QRectF(m_glyph->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
