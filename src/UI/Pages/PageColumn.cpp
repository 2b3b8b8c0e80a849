/*
 * Builds the layout pieces of a page: a width-capped column, a frameless scroll area and a centred
 * wrapped text. Spare width goes to stretches beside the capped widget.
 */
#include "UI/Pages/PageColumn.h"

#include "UI/Kit/ThemeScrollBar.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace PageColumn {

QWidget* wrap(QWidget* content, const QMargins& insets, bool centred)
{
    auto* outer = new QWidget;
    auto* row = new QHBoxLayout(outer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QWidget(outer);
    column->setMaximumWidth(maximumWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* inner = new QVBoxLayout(column);
    inner->setContentsMargins(insets);
    inner->setSpacing(0);
    inner->addWidget(content);
    // The column takes the width first, up to its maximum. On a page 1400 wide, 360 is left: 180
    // on each side when centred, else all of it on the right.
    if (centred)
        row->addStretch(0);
    row->addWidget(column, 1);
    row->addStretch(0);
    return outer;
}

QScrollArea* scrollArea(QWidget* content, bool showsIndicators)
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    ThemeScrollBar::installOn(*scroll);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(showsIndicators ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // After setWidget, which turns the fill on: the page's own panel shows through, not Qt's grey.
    content->setAutoFillBackground(false);
    return scroll;
}

void addCentredText(QBoxLayout& column, QWidget* text, int maximumWidth)
{
    text->setMaximumWidth(maximumWidth);
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // The weight of 100 against 1 and 1 gives the text nearly the whole row, about 500 of 510,
    // until maximumWidth caps it.
    row->addWidget(text, 100);
    row->addStretch(1);
    column.addLayout(row);
}

} // namespace PageColumn
