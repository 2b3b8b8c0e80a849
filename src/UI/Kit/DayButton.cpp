/*
 * Draws a flat text button whose fill, border and title colours are worked out from the style and
 * the hover flag at paint time. The setters and the enter and leave handlers change state and ask
 * for a repaint, while a new title also asks the layout for a new size. Clicks arrive through Qt's
 * clicked signal and go on to the onClick callback.
 */
#include "UI/Kit/DayButton.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

DayButton::DayButton(
    const QString& title, Style style, const QString& tooltip, std::function<void()> handler, QWidget* parent)
    : QAbstractButton(parent)
    , onClick(std::move(handler))
    , m_style(style)
{
    setText(title);
    setAccessibleName(title);
    if (!tooltip.isEmpty())
        setToolTip(tooltip);
    // A click takes no keyboard focus, so a text field being edited in the same window keeps it.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // The callback is read at click time, so it can be replaced or cleared after construction.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onClick)
            onClick();
    });
}

void DayButton::setStyle(Style style)
{
    m_style = style;
    update();
}

void DayButton::setTitle(const QString& title)
{
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void DayButton::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

QFont DayButton::titleFont() const
{
    return ThemeFonts::sans(textSize, QFont::Medium);
}

QSize DayButton::sizeHint() const
{
    // The padding is the total for both sides. With the default 26, a title 40.3 wide gives 67,
    // and one 5 wide gives 31, which is raised to 34.
    const double width = std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(text()) + horizontalPadding);
    return QSize(int(std::max(34.0, width)), int(verticalHeight));
}

double DayButton::cornerRadius() const
{
    // A chip has semicircular ends: at the default height of 28 its radius is 14.
    return m_style == Style::chip ? verticalHeight / 2 : 8;
}

QColor DayButton::fillColor() const
{
    // Only the secondary fill reacts to hovering; the other styles show it in the border or title,
    // and primary not at all.
    switch (m_style) {
    case Style::primary:
        return BubbleTheme::accent();
    case Style::secondary:
        return m_hovering ? BubbleTheme::rowFillHover() : BubbleTheme::rowFill();
    case Style::ghost:
        return Qt::transparent;
    case Style::chip:
        return QColor::fromRgbF(1, 1, 1, 0.03f);
    }
    return Qt::transparent;
}

QColor DayButton::borderColor() const
{
    switch (m_style) {
    case Style::primary:
        return BubbleTheme::accent();
    case Style::secondary:
    case Style::ghost:
        return m_hovering ? BubbleTheme::rowBorderHover() : BubbleTheme::rowBorder();
    case Style::chip: {
        QColor hovered = BubbleTheme::accent();
        hovered.setAlphaF(0.5f);
        return m_hovering ? hovered : BubbleTheme::rowBorder();
    }
    }
    return Qt::transparent;
}

QColor DayButton::titleColor() const
{
    switch (m_style) {
    case Style::primary:
        return BubbleTheme::onAccent();
    case Style::secondary:
    case Style::ghost:
        return m_hovering ? BubbleTheme::primaryText() : BubbleTheme::secondaryText();
    case Style::chip:
        return m_hovering ? BubbleTheme::accentBright() : BubbleTheme::secondaryText();
    }
    return BubbleTheme::primaryText();
}

void DayButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The painter's own opacity, so the dimming also holds inside a parent's opacity effect.
    painter.setOpacity(m_opacity);
    QPainterPath shape;
    // The layout may make the button lower than verticalHeight: a default chip squeezed to 20 uses
    // a radius of 10, not 14.
    const double radius = std::min(cornerRadius(), height() / 2.0);
    // Half a pixel of inset puts the one-wide border on whole pixels inside the widget; drawn on
    // the edge itself, its outer half would be cut off.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, fillColor());
    painter.setPen(QPen(borderColor(), 1));
    painter.drawPath(shape);
    painter.setFont(titleFont());
    painter.setPen(titleColor());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void DayButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void DayButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}
