#include "UI/Pages/Notes/NotesGrid.h"

#include <QGridLayout>

#include <algorithm>

NotesGrid::Columns NotesGrid::columnsFor(int width)
{
    const int count = std::max(1, (width + columnSpacing) / (minimumColumnWidth + columnSpacing));
    const int columnWidth = std::min(maximumColumnWidth, (width - columnSpacing * (count - 1)) / count);
    return {count, std::max(0, columnWidth)};
}

NotesGrid::NotesGrid(QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(columnSpacing);
    m_grid->setVerticalSpacing(rowSpacing);
}

void NotesGrid::setCards(const QList<QWidget*>& cards)
{
    for (QWidget* card : std::as_const(m_cards)) {
        if (!cards.contains(card))
            m_grid->removeWidget(card);
    }
    m_cards = cards;
    for (QWidget* card : std::as_const(m_cards)) {
        card->setParent(this);
        card->show();
    }
    place(columnsFor(width()).count);
}

void NotesGrid::place(int columns)
{
    for (QWidget* card : std::as_const(m_cards))
        m_grid->removeWidget(card);
    const int columnWidth = columnsFor(width()).width;
    for (int column = 0; column < std::max(columns, m_columns); ++column)
        m_grid->setColumnMinimumWidth(column, column < columns ? columnWidth : 0);
    m_columns = columns;
    for (int i = 0; i < m_cards.size(); ++i) {
        m_cards.at(i)->setFixedWidth(columnWidth);
        m_grid->addWidget(m_cards.at(i), i / columns, i % columns, Qt::AlignTop | Qt::AlignLeft);
    }
}

void NotesGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const Columns columns = columnsFor(width());
    // Columns stop growing at their maximum; the rest of the width stays empty at the end.
    const int used = columns.count * columns.width + (columns.count - 1) * columnSpacing;
    m_grid->setContentsMargins(0, 0, std::max(0, width() - used), 0);
    place(columns.count);
}
