/*
 * Draws a radio-style button whose chosen state is set from outside. A click only emits the
 * button's signal; the owner decides and then calls setSelected, so two options stay exclusive
 * only if the owner updates both. Hovering is tracked separately and affects nothing but the tile.
 */
#include "UI/Pages/Shortcuts/ShortcutModeOption.h"

#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QPainter>
#include <QPainterPath>

ShortcutModeOption::ShortcutModeOption(const QString& title, const QString& hint, QWidget* parent)
    : QAbstractButton(parent)
    , m_hint(hint)
{
    setText(title);
    setToolTip(hint);
    setAccessibleName(title + QStringLiteral(". ") + hint);
    // Matches the initial value of m_selected; from then on setSelected keeps the description in
    // step, since the button is not checkable and Qt reports no state for it.
    setAccessibleDescription(tr("Not selected"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void ShortcutModeOption::setSelected(bool selected)
{
    m_selected = selected;
    setAccessibleDescription(selected ? tr("Selected") : tr("Not selected"));
    updateGeometry();
    update();
}

QFont ShortcutModeOption::titleFont() const
{
    return ThemeFonts::sans(12.5, m_selected ? QFont::DemiBold : QFont::Medium);
}

QSize ShortcutModeOption::sizeHint() const
{
    // Measured in the heavier weight even when not selected, so choosing an option does not shift
    // its neighbour. A title 100 wide gives 13 + 15 + 8 + 100 + 13 = 149.
    const int title = QFontMetrics(ThemeFonts::sans(12.5, QFont::DemiBold)).horizontalAdvance(text());
    return QSize(13 + 15 + 8 + title + 13, 34);
}

void ShortcutModeOption::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void ShortcutModeOption::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

void ShortcutModeOption::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(tile, 9, 9);
    // The chosen tile is filled fully, a hovered one at half opacity, and otherwise the background
    // shows through.
    if (m_selected || m_hovering)
        painter.fillPath(shape, Theme::color(m_selected ? Theme::paperLight : Theme::paperLight.at(0.5), this));
    if (m_selected)
        painter.strokePath(shape, QPen(Theme::color(Theme::ink.at(0.16), this), 1));

    // The mark has a box 15 wide after the 13 margin, so its centre is at 20.5. The ring's radius
    // of 6.9 plus half its 1.2 pen makes 7.5, which just fills that box.
    const QPointF mark(13 + 7.5, tile.center().y());
    painter.setPen(QPen(Theme::color(m_selected ? Theme::inkSoft : Theme::line, this), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(mark, 6.9, 6.9);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::color(Theme::inkSoft, this));
        painter.drawEllipse(mark, 3.25, 3.25);
    }
    painter.setFont(titleFont());
    painter.setPen(Theme::color(m_selected ? Theme::ink : Theme::muted, this));
    // The text starts at 36, from the same three terms that sizeHint adds up; change them
    // together.
    painter.drawText(QRectF(13 + 15 + 8, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
