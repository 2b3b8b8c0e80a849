/*
 * Draws a title, a count and a thin rule beneath them from three stored values. `configure`
 * replaces the title and count, `setDropTarget` switches the colours, and both only request a
 * repaint, so the look is worked out afresh in `paintEvent`.
 */
#include "UI/Bubble/BubbleColumnHeaderView.h"

#include "Platform/Foundation/Text.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

BubbleColumnHeaderView::BubbleColumnHeaderView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bubbleColumnHeader"));
}

void BubbleColumnHeaderView::configure(const QString& title, int count)
{
    m_title = title;
    m_count = count;
    // The tooltip and accessible name keep the title's own case and full length, which the painted
    // title loses to capitals and eliding.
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
    const int w = width();
    const int h = height();
    QColor rule = m_dropTarget ? BubbleTheme::accent() : BubbleTheme::rowBorderHover();
    if (m_dropTarget)
        rule.setAlphaF(0.7f);
    painter.fillRect(QRect(3, h - 3, std::max(w - 6, 0), 1), rule);

    const QFont titleFont = ThemeFonts::sans(9.5, QFont::Bold);
    const QFont countFont = ThemeFonts::mono(9.5, QFont::Medium);
    const int lineHeight = int(std::ceil(QFontMetricsF(titleFont).height()));
    const int y = int(std::floor((h - 6 - lineHeight) / 2.0));
    // At width 200 the title gets 170 pixels from x 3 and the count 22 pixels from x 175, so even
    // an elided title stops 2 pixels short of it.
    const QRect titleBox(3, y, std::max(0, w - 22 - 8), lineHeight);
    painter.setFont(titleFont);
    painter.setPen(m_dropTarget ? BubbleTheme::accent() : BubbleTheme::secondaryText());
    painter.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(titleFont).elidedText(Text::uppercased(m_title), Qt::ElideRight, titleBox.width()));
    painter.setFont(countFont);
    painter.setPen(m_dropTarget ? BubbleTheme::accent() : BubbleTheme::faintText());
    painter.drawText(QRect(w - 22 - 3, y, 22, lineHeight), Qt::AlignVCenter | Qt::AlignRight, QString::number(m_count));
}
