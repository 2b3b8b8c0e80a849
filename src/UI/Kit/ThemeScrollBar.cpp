#include "UI/Kit/ThemeScrollBar.h"

#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeStyleSheets.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QStyleOptionSlider>

ThemeScrollBar::ThemeScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
    // The sheet sizes the bar and drops its arrows; the thumb's colour is painted below, since a
    // sheet's colours stay as they were when it was set.
    setStyleSheet(ThemeStyleSheets::scrollBars(Qt::transparent));
    setAttribute(Qt::WA_Hover);
}

void ThemeScrollBar::installOn(QAbstractScrollArea& scroll)
{
    scroll.setVerticalScrollBar(new ThemeScrollBar(Qt::Vertical));
}

void ThemeScrollBar::paintEvent(QPaintEvent*)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    if (handle.isEmpty() || minimum() == maximum())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(Theme::ink.at(m_hovering || isSliderDown() ? 0.42 : 0.26), this));
    painter.drawRoundedRect(QRectF(handle), 2, 2);
}

void ThemeScrollBar::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QScrollBar::enterEvent(event);
}

void ThemeScrollBar::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QScrollBar::leaveEvent(event);
}
