/*
 * Lays out the bar above the notes and turns its clicks into callbacks for the owner. The title,
 * tab toggle and buttons report through their own callbacks, which are passed on only if the owner
 * has set one. A left press on the bar itself starts a drag of the whole window, which follows the
 * mouse until release.
 */
#include "UI/Bubble/BubbleHeaderView.h"

#include "UI/Bubble/BubbleActionButton.h"
#include "UI/Bubble/BubbleTabToggle.h"
#include "UI/Bubble/BubbleTitleButton.h"

#include <QMouseEvent>

#include <cmath>

BubbleHeaderView::BubbleHeaderView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bubbleHeader"));
    setToolTip(QStringLiteral("Drag this bar to move the notes · click the title for view options"));
    setCursor(Qt::OpenHandCursor);
    m_titleButton = new BubbleTitleButton(this);
    m_titleButton->onOpenMenu = [this] {
        if (onOpenViewMenu)
            onOpenViewMenu(m_titleButton);
    };
    m_tabToggle = new BubbleTabToggle(this);
    m_tabToggle->onSelect = [this](BubblePanelTab tab) {
        if (onSelectTab)
            onSelectTab(tab);
    };
    m_tabToggle->setVisible(m_showsTabs);
    m_minimizeButton = new BubbleActionButton(
        QStringLiteral("minus"), QStringLiteral("Put away · the button stays on the desktop"),
        [this] {
            if (onMinimize)
                onMinimize();
        },
        this);
    m_minimizeButton->setObjectName(QStringLiteral("bubbleMinimizeButton"));
    m_closeButton = new BubbleActionButton(
        QStringLiteral("xmark"), QStringLiteral("Close notes"),
        [this] {
            if (onClose)
                onClose();
        },
        this);
    m_closeButton->setObjectName(QStringLiteral("bubbleCloseButton"));
    layoutChildren();
}

// The title's width comes from its size hint, which can change with the count, so the children are
// placed again.
void BubbleHeaderView::setNoteCount(int count)
{
    m_noteCount = count;
    m_titleButton->setCount(count);
    layoutChildren();
}

void BubbleHeaderView::setCurrentTab(BubblePanelTab tab)
{
    m_currentTab = tab;
    m_tabToggle->setSelected(tab);
}

void BubbleHeaderView::setShowsTabs(bool shows)
{
    if (shows == m_showsTabs)
        return;
    m_showsTabs = shows;
    m_tabToggle->setVisible(shows);
    layoutChildren();
}

void BubbleHeaderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

// Works from the right edge inwards, each child placed from the one before, so the order matters.
// In a 340 by 40 bar the close button is at x = 308, the minimize button at 281 and the tab toggle
// at 155. Rounding down keeps whole pixels at odd heights: at 41 the title's top is 6.5, taken as
// 6.
void BubbleHeaderView::layoutChildren()
{
    const double midY = height() / 2.0;
    m_titleButton->setGeometry(8, int(std::floor(midY - 14)), m_titleButton->sizeHint().width(), 28);
    const int buttonY = int(std::floor(midY - 12));
    m_closeButton->setGeometry(width() - 8 - 24, buttonY, 24, 24);
    m_minimizeButton->setGeometry(m_closeButton->x() - 3 - 24, buttonY, 24, 24);
    m_tabToggle->setGeometry(m_minimizeButton->x() - 10 - 116, int(std::floor(midY - 13)), 116, 26);
}

// Other buttons start no drag and leave m_pressed alone.
void BubbleHeaderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_drag.press(event->globalPosition().toPoint(), *window());
}

void BubbleHeaderView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves that a child did not take reach the bar too: only a press on the bar itself drags.
    if (m_pressed && (event->buttons() & Qt::LeftButton))
        m_drag.move(event->globalPosition().toPoint(), *window(), 0.0);
}

void BubbleHeaderView::mouseReleaseEvent(QMouseEvent*)
{
    // Cleared so that later moves passed up from a child do not go on dragging the window.
    m_pressed = false;
    m_drag.release();
}
