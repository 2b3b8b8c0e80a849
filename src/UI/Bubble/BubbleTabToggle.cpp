/*
 * Shows a two-button switch and reports clicks without acting on them. A click calls onSelect with
 * the button's tab and leaves m_selected alone; setSelected then stores the choice, and restyle
 * recolours both buttons through style sheets. The buttons lie over a dark rounded bar that
 * paintEvent draws.
 */
#include "UI/Bubble/BubbleTabToggle.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

QString rgba(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// The colours are written into the button's own sheet, so a change of state needs a new sheet; the
// sheet does not select on the "active" property.
void styleAsActive(QPushButton& button, bool active)
{
    const QColor background = active ? BubbleTheme::accent() : QColor(Qt::transparent);
    const QColor title = active ? BubbleTheme::onAccent() : BubbleTheme::secondaryText();
    button.setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 6.5px; padding: 0;"
                                        " background: %1; color: %2; }")
                             .arg(rgba(background), rgba(title)));
    button.setProperty("active", active);
}

} // namespace

BubbleTabToggle::BubbleTabToggle(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bubbleTabToggle"));
    setCursor(Qt::ArrowCursor);
    m_notesButton = makeButton(QStringLiteral("Notes"), QStringLiteral("bubbleNotesTab"), BubblePanelTab::notes);
    m_dayButton = makeButton(QStringLiteral("Day"), QStringLiteral("bubbleDayTab"), BubblePanelTab::day);
    // Comes after both makeButton calls because it dereferences both buttons.
    restyle();
    resize(sizeHint());
}

QPushButton* BubbleTabToggle::makeButton(const QString& title, const QString& name, BubblePanelTab tab)
{
    auto* button = new QPushButton(title, this);
    button->setObjectName(name);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(ThemeFonts::sans(11.5, QFont::DemiBold));
    connect(button, &QPushButton::clicked, this, [this, tab] {
        if (onSelect)
            onSelect(tab);
    });
    return button;
}

void BubbleTabToggle::setSelected(BubblePanelTab tab)
{
    m_selected = tab;
    restyle();
}

void BubbleTabToggle::restyle()
{
    styleAsActive(*m_notesButton, m_selected == BubblePanelTab::notes);
    styleAsActive(*m_dayButton, m_selected == BubblePanelTab::day);
}

QSize BubbleTabToggle::sizeHint() const
{
    return QSize(116, 26);
}

void BubbleTabToggle::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A margin of 3 surrounds the buttons: at 116 by 26 each is 55 by 20, starting at x 3 and x
    // 58. An odd width leaves one spare pixel at the right.
    const int half = (width() - 6) / 2;
    m_notesButton->setGeometry(3, 3, half, height() - 6);
    m_dayButton->setGeometry(half + 3, 3, half, height() - 6);
}

void BubbleTabToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(0.22 * 255)));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void BubbleTabToggle::mousePressEvent(QMouseEvent* event)
{
    // QWidget ignores a press by default, which would pass it on to the parent.
    event->accept();
}
