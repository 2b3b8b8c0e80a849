/*
 * Draws a title button by hand and sizes it to fit what is drawn. sizeHint and paintEvent walk the
 * same offsets from left to right, past the icon, the title, an optional count and the chevron, so
 * a change to one must be matched in the other. setCount refreshes both, and a press calls
 * onOpenMenu at once, without waiting for the release.
 */
#include "UI/Bubble/BubbleTitleButton.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Kit/Pictograms.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

const QString title = QStringLiteral("Notes");

int fittedWidth(const QFont& font, const QString& text)
{
    // Takes 4 off the rounded-up advance and stops at 0: an advance of 34.2 gives 31.
    return std::max(0, int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) - 4);
}

} // namespace

BubbleTitleButton::BubbleTitleButton(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bubbleTitleButton"));
    setToolTip(QStringLiteral("View options"));
    setAccessibleName(QStringLiteral("Notes view options"));
    setCursor(Qt::ArrowCursor);
}

QFont BubbleTitleButton::labelFont() const
{
    return ThemeFonts::sans(13, QFont::DemiBold);
}

QFont BubbleTitleButton::countFont() const
{
    return ThemeFonts::sans(11, QFont::Medium);
}

void BubbleTitleButton::setCount(int count)
{
    // An unchanged count costs neither a layout pass nor a repaint.
    if (count == m_count)
        return;
    m_count = count;
    updateGeometry();
    update();
}

QString BubbleTitleButton::countText() const
{
    return m_count >= 1 ? QString::number(m_count) : QString();
}

QSize BubbleTitleButton::sizeHint() const
{
    // 35 is the icon's right edge at 28 plus a gap of 7. A gap of 5, the chevron's 11 and a margin
    // of 10 close the row, so a title of 31 without a count gives 35 + 31 + 26 = 92.
    int width = 35 + fittedWidth(labelFont(), title);
    if (m_count >= 1)
        width += 5 + fittedWidth(countFont(), countText());
    return QSize(width + 5 + 11 + 10, 28);
}

void BubbleTitleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (m_hovering) {
        painter.setBrush(BubbleTheme::controlHover());
        painter.drawRoundedRect(rect(), 7, 7);
    }
    const double midY = height() / 2.0;
    // Rounded down to a whole logical pixel: a height of 27 gives 2, not 2.5.
    const QRectF icon(6, std::floor(midY - 11), 22, 22);
    painter.setBrush(BubbleTheme::accent());
    painter.drawRoundedRect(icon, 6, 6);
    Pictograms::paintShelf(
        painter, QStringLiteral("note.text"), icon.adjusted(3, 3, -3, -3), BubbleTheme::onAccent(), 1.5);

    int x = 28;
    painter.setFont(labelFont());
    painter.setPen(BubbleTheme::primaryText());
    // The text box is 8 wider than the fitted width, which gives back the 4 taken off there and
    // leaves some slack, so the title is not cut.
    painter.drawText(QRectF(x + 7 - 2, 0, fittedWidth(labelFont(), title) + 8, height()), Qt::AlignVCenter, title);
    x += 7 + fittedWidth(labelFont(), title);
    if (m_count >= 1) {
        painter.setFont(countFont());
        painter.setPen(BubbleTheme::tertiaryText());
        painter.drawText(
            QRectF(x + 5 - 2, 0, fittedWidth(countFont(), countText()) + 8, height()), Qt::AlignVCenter, countText());
        x += 5 + fittedWidth(countFont(), countText());
    }
    Pictograms::paintShelf(painter, QStringLiteral("chevron.down"), QRectF(x + 5, std::floor(midY - 5), 11, 11),
        BubbleTheme::secondaryText(), 1.4);
}

void BubbleTitleButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (onOpenMenu)
        onOpenMenu();
}

void BubbleTitleButton::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    update();
}

void BubbleTitleButton::leaveEvent(QEvent*)
{
    m_hovering = false;
    update();
}
