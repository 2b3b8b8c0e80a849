#include "UI/Pages/Notes/NotesGrid.h"

#include <QEvent>
#include <QWidgetItem>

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
    for (QWidget* card : std::as_const(m_cards))
        card->removeEventFilter(this);
    m_cards = cards;
    for (QWidget* card : std::as_const(m_cards)) {
        card->setParent(this);
        card->installEventFilter(this);
        card->show();
    }
    place();
    updateGeometry();
}

int NotesGrid::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize NotesGrid::sizeHint() const
{
    return QSize(minimumColumnWidth, heightForWidth(std::max(width(), minimumColumnWidth)));
}

void NotesGrid::place()
{
    const QMargins margins = contentsMargins();
    m_columns = columnsFor(width() - margins.left() - margins.right()).count;
    arrange(width(), true);
}

int NotesGrid::arrange(int width, bool apply) const
{
    // Placed by hand: a grid layout drops the columns a short day leaves empty and spreads
    // its cards over the width, so days would not line up.
    const QMargins margins = contentsMargins();
    const Columns columns = columnsFor(width - margins.left() - margins.right());
    int top = margins.top();
    for (qsizetype start = 0; start < m_cards.size(); start += columns.count) {
        const qsizetype end = std::min(start + columns.count, m_cards.size());
        int rowHeight = 0;
        for (qsizetype i = start; i < end; ++i) {
            QWidget* card = m_cards.at(i);
            // As a layout would size it: its height for the width, within its minimum and maximum.
            const QWidgetItem item(card);
            const int height = item.hasHeightForWidth() ? item.heightForWidth(columns.width) : item.sizeHint().height();
            rowHeight = std::max(rowHeight, height);
            if (apply)
                card->setGeometry(
                    margins.left() + int(i - start) * (columns.width + columnSpacing), top, columns.width, height);
        }
        top += rowHeight + (end < m_cards.size() ? rowSpacing : 0);
    }
    return top + margins.bottom();
}

void NotesGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool NotesGrid::eventFilter(QObject* watched, QEvent* event)
{
    // A card whose content changed (its text clamped to the width it got, shown more, edited)
    // lays itself out again: so does the grid, with the card's new height.
    if (event->type() == QEvent::LayoutRequest && m_cards.contains(static_cast<QWidget*>(watched))) {
        place();
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}
