/*
 * Draws and drives one hoverable list row. The pointer handlers only emit signals; setHovered,
 * called from outside, changes the state, toggles the registered buttons and repaints. Subclasses
 * fill the row through addHoverButton and supply the entries that makeContextMenu collects from
 * addMenuActions.
 */
#include "UI/Pages/Dictionary/DictionaryRow.h"

#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/RoundedPanel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeStyleSheets.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

DictionaryRow::DictionaryRow(QWidget* parent)
    : QWidget(parent)
{
}

void DictionaryRow::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    for (MirvaneButton* button : std::as_const(m_hoverButtons))
        button->setVisible(hovered);
    update();
}

QMenu* DictionaryRow::makeContextMenu()
{
    auto* menu = new QMenu(this);
    // popup returns at once, so the menu must outlive the caller and frees itself on closing;
    // don't keep the pointer after that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(ThemeStyleSheets::menu(ThemeStyleSheets::pageMenuColors(*this)));
    addMenuActions(*menu);
    return menu;
}

void DictionaryRow::addHoverButton(QBoxLayout& layout, MirvaneButton* button)
{
    // Hidden buttons keep their space, so the row's other contents don't shift on hover.
    QSizePolicy policy = button->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    button->setSizePolicy(policy);
    button->setVisible(m_hovered);
    layout.addWidget(button);
    m_hoverButtons.append(button);
}

void DictionaryRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    Q_EMIT pointerEntered();
}

void DictionaryRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    Q_EMIT pointerLeft();
}

void DictionaryRow::contextMenuEvent(QContextMenuEvent* event)
{
    makeContextMenu()->popup(event->globalPos());
}

void DictionaryRow::paintEvent(QPaintEvent*)
{
    // Unhovered, the row paints nothing and what lies behind shows through.
    if (!m_hovered)
        return;
    QPainter painter(this);
    // The first and last rows keep the list's rounded corners.
    if (const RoundedPanel* list = RoundedPanel::around(*this)) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(list->shapeIn(*this));
    }
    painter.fillRect(rect(), Theme::color(Theme::paperLight.at(0.7), this));
}
