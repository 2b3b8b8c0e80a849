/*
 * Draws a text button by hand in one of four styles and runs a stored handler when it is clicked.
 * Style, title, opacity and hover state are plain members that paintEvent reads, so each change to
 * them ends in update(). The size comes from the title measured in the same font that paints it.
 */
#include "UI/Day/DayViewButton.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

DayViewButton::DayViewButton(
    const QString& title, Style style, const QString& tooltip, std::function<void()> handler, QWidget* parent)
    : QAbstractButton(parent)
    , onClick(std::move(handler))
    , m_style(style)
{
    setTitle(title);
    if (!tooltip.isEmpty())
        setToolTip(tooltip);
    // Clicking the button leaves the keyboard focus where it is, for example in a field being
    // edited.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // The handler is looked up at click time, so assigning a new onClick needs no new connection,
    // and an empty one is skipped.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onClick)
            onClick();
    });
}

void DayViewButton::setStyle(Style style)
{
    m_style = style;
    update();
}

void DayViewButton::setTitle(const QString& title)
{
    setText(title);
    setAccessibleName(title);
    // The size hint depends on the text, so layouts must be told to ask for it again; update()
    // alone would only repaint.
    updateGeometry();
    update();
}

void DayViewButton::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

QFont DayViewButton::titleFont() const
{
    return ThemeFonts::sans(textSize, QFont::Medium);
}

QSize DayViewButton::sizeHint() const
{
    // The text width is rounded up before the padding is added, so a title 41.3 wide counts as 42.
    // Very short titles still get a button 34 wide.
    const double width = std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(text())) + horizontalPadding;
    return QSize(int(std::max(34.0, width)), int(verticalHeight));
}

void DayViewButton::paintEvent(QPaintEvent*)
{
    QColor fill;
    QColor border;
    QColor title;
    double radius = 8;
    switch (m_style) {
    case Style::primary:
        // The primary style looks the same with and without hover; the other styles change at
        // least their border and title.
        fill = border = BubbleTheme::accent();
        title = BubbleTheme::onAccent();
        break;
    case Style::secondary:
        fill = m_hovering ? BubbleTheme::rowFillHover() : BubbleTheme::rowFill();
        border = m_hovering ? BubbleTheme::rowBorderHover() : BubbleTheme::rowBorder();
        title = m_hovering ? BubbleTheme::primaryText() : BubbleTheme::secondaryText();
        break;
    case Style::ghost:
        fill = Qt::transparent;
        border = m_hovering ? BubbleTheme::rowBorderHover() : BubbleTheme::rowBorder();
        title = m_hovering ? BubbleTheme::primaryText() : BubbleTheme::secondaryText();
        break;
    case Style::chip:
        // Half the nominal height rounds the ends fully, giving a pill shape.
        radius = verticalHeight / 2;
        fill = QColor::fromRgbF(1, 1, 1, 0.03f);
        border = m_hovering ? QColor::fromRgbF(1.0f, 0.702f, 0.361f, 0.5f) : BubbleTheme::rowBorder();
        title = m_hovering ? BubbleTheme::accentBright() : BubbleTheme::secondaryText();
        break;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to the fill, border and title drawn below alike.
    painter.setOpacity(m_opacity);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // The pen is centred on the outline, so half a pixel of inset keeps the one-pixel border
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The radius is capped at half the box height: a widget 13 high has a box 12 high, so a radius
    // of 8 becomes 6.
    painter.drawRoundedRect(box, std::min(radius, box.height() / 2), std::min(radius, box.height() / 2));
    painter.setFont(titleFont());
    painter.setPen(title);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void DayViewButton::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    update();
}

void DayViewButton::leaveEvent(QEvent*)
{
    m_hovering = false;
    update();
}
