#include "UI/Bubble/BubbleColumnHeaderView.h"

#include "Platform/Foundation/Text.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QPainter>
#include <QPainterPath>

BubbleColumnHeaderView::BubbleColumnHeaderView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bubbleColumnHeader"));
}

void BubbleColumnHeaderView::configure(const QString& title, int count)
{
    m_title = title;
    m_count = count;
    const QString summary = title + QStringLiteral(" · ") + QString::number(count) + QStringLiteral(" note")
        + (count == 1 ? QString() : QStringLiteral("s"));
    setToolTip(summary);
    setAccessibleName(summary);
    update();
}

void BubbleColumnHeaderView::setDropTarget(bool target)
{
    if (target == m_dropTarget)
        return;
    m_dropTarget = target;
    update();
}

void BubbleColumnHeaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor fill = m_dropTarget ? BubbleTheme::accent() : BubbleTheme::rowFill();
    if (m_dropTarget)
        fill.setAlphaF(0.16f);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(m_dropTarget ? BubbleTheme::accentSoft() : BubbleTheme::rowBorder(), 0.6));
    painter.drawPath(shape);

    QFont font = ThemeFonts::sans(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    painter.setFont(font);
    const QString count = QString::number(m_count);
    const int countWidth = QFontMetrics(font).horizontalAdvance(count);
    painter.setPen(m_dropTarget ? BubbleTheme::accentBright() : BubbleTheme::secondaryText());
    const QRect titleBox(10, 0, std::max(width() - 30 - countWidth, 0), height());
    painter.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(font).elidedText(Text::uppercased(m_title), Qt::ElideRight, titleBox.width()));
    painter.setPen(BubbleTheme::tertiaryText());
    painter.drawText(QRect(width() - 10 - countWidth, 0, countWidth, height()), Qt::AlignVCenter, count);
}
