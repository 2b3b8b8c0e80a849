/*
 * Paints a small button from a few stored states: flashing, hovering, pressed, an optional tint
 * and an opacity. The setters and hover events change one state and ask for a repaint, and
 * paintEvent() then derives the colours through tint() and background(). A click runs the handler
 * given at construction, if there is one.
 */
#include "UI/Bubble/BubbleActionButton.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Kit/Pictograms.h"

#include <QPainter>
#include <QTimer>

BubbleActionButton::BubbleActionButton(
    const QString& symbol, const QString& tooltip, std::function<void()> handler, QWidget* parent)
    : QAbstractButton(parent)
    , m_handler(std::move(handler))
    , m_symbol(symbol)
    , m_shownSymbol(symbol)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_handler)
            m_handler();
    });
}

void BubbleActionButton::setSymbol(const QString& symbol, const QString& tooltip)
{
    m_symbol = symbol;
    m_shownSymbol = symbol;
    setToolTip(tooltip);
    update();
}

// The timer has the button as its context object, so it does not fire once the button is
// destroyed.
void BubbleActionButton::flashSymbol(const QString& symbol)
{
    m_flashing = true;
    m_shownSymbol = symbol;
    update();
    QTimer::singleShot(1200, this, [this] {
        m_flashing = false;
        m_shownSymbol = m_symbol;
        update();
    });
}

void BubbleActionButton::setOverrideTint(const std::optional<QColor>& tint)
{
    m_overrideTint = tint;
    update();
}

// A flash wins over hover, and hover over the override tint, so an accent-tinted button turns near
// white under the pointer.
QColor BubbleActionButton::tint() const
{
    if (m_flashing)
        return BubbleTheme::accent();
    if (m_hovering)
        return QColor::fromRgbF(1, 1, 1, 0.94f);
    return m_overrideTint.value_or(BubbleTheme::secondaryText());
}

QColor BubbleActionButton::background() const
{
    if (isDown())
        return QColor::fromRgbF(1, 1, 1, 0.16f);
    if (m_hovering)
        return BubbleTheme::controlHover();
    return Qt::transparent;
}

void BubbleActionButton::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

void BubbleActionButton::animateOpacity(double opacity, bool animated)
{
    // A running fade would go on writing its own values over the new opacity. The next one starts
    // from the current m_opacity, so a reversal midway does not jump.
    if (m_fade)
        m_fade->stop();
    if (!animated || qFuzzyCompare(opacity, m_opacity)) {
        setOpacity(opacity);
        return;
    }
    // The animation deletes itself when it stops, and m_fade, a QPointer, then becomes null.
    m_fade = new QPropertyAnimation(this, "opacity", this);
    m_fade->setDuration(120);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(opacity);
    m_fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void BubbleActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background());
    painter.drawRoundedRect(rect(), 6, 6);
    // In a 20 px button the box starts at 10 - 5.5 - 2 = 2.5 and is 15 px wide.
    const double side = 11.0;
    const QRectF box(width() / 2.0 - side / 2.0 - 2, height() / 2.0 - side / 2.0 - 2, side + 4, side + 4);
    Pictograms::paintShelf(painter, m_shownSymbol, box, tint());
}

void BubbleActionButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BubbleActionButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}
