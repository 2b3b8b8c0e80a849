#include "UI/Pages/Notes/NotesGrid.h"

#include <algorithm>

NotesGrid::Columns NotesGrid::columnsFor(int width)
{
    const int count = std::max(1, (width + columnSpacing) / (minimumColumnWidth + columnSpacing));
    const int columnWidth = std::min(maximumColumnWidth, (width - columnSpacing * (count - 1)) / count);
    return {count, std::max(0, columnWidth)};
}

NotesGrid::NotesGrid(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void NotesGrid::setCards(const QList<QWidget*>& cards)
{
    for (QWidget* card : std::as_const(m_cards)) {
        if (!cards.contains(card) && card->parentWidget() == this)
            card->hide();
    }
    m_cards = cards;
    for (QWidget* card : std::as_const(m_cards)) {
        card->setParent(this);
        card->show();
    }
    arrange(width(), true);
    updateGeometry();
}

int NotesGrid::arrange(int width, bool move) const
{
    const Columns columns = columnsFor(width);
    int top = 0;
    for (int first = 0; first < m_cards.size(); first += columns.count) {
        int rowHeight = 0;
        for (int i = first; i < std::min<int>(first + columns.count, m_cards.size()); ++i) {
            QWidget* card = m_cards.at(i);
            const int height = card->heightForWidth(columns.width);
            rowHeight = std::max(rowHeight, height);
            if (move)
                card->setGeometry((i - first) * (columns.width + columnSpacing), top, columns.width, height);
        }
        top += rowHeight + rowSpacing;
    }
    return m_cards.isEmpty() ? 0 : top - rowSpacing;
}

int NotesGrid::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize NotesGrid::sizeHint() const
{
    return QSize(minimumColumnWidth, heightForWidth(std::max(width(), minimumColumnWidth)));
}

void NotesGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
}
