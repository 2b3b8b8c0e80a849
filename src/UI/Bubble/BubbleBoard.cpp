/*
 * Arranges note cards in columns inside the document view and carries one card drag at a time.
 * geometry() and columnBuckets() are the shared arithmetic for measuring, layout and dragging, so
 * the three agree on where a column lies. A drag runs from beginDrag() through updateDrag() to
 * endDrag(), with m_drag holding its state; finishDrag() clears that state without storing
 * anything. The headers and the drop indicator are children of the document view, which owns them.
 */
#include "UI/Bubble/BubbleBoard.h"

#include "Engine/Notes/BubbleNotesStore.h"
#include "UI/Bubble/BubbleCardView.h"
#include "UI/Bubble/BubbleColumnDropIndicator.h"
#include "UI/Bubble/BubbleColumnHeaderView.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

BubbleBoard::BubbleBoard(QWidget& documentView, BubbleNotesStore& store)
    : m_documentView(documentView)
    , m_store(store)
    , m_dropIndicator(new BubbleColumnDropIndicator(&documentView))
{
}

BubbleBoard::~BubbleBoard() = default;

// Takes 8 px off each side and puts a gap between columns. A width of 336 with three columns gives
// (320 - 16) / 3 = 101 per column and a step of 109, so the columns start at 8, 117 and 226. The
// division rounds down and can leave a few pixels at the right.
BubbleBoard::Geometry BubbleBoard::geometry(int width, int columns)
{
    const int listWidth = std::max(width - 16, 1);
    const int columnWidth = columns < 2 ? listWidth : (listWidth - (columns - 1) * gap) / columns;
    return {columnWidth, columnWidth + gap};
}

int BubbleBoard::columnCount() const
{
    return std::max(m_store.plugins().kanbanColumns, 1);
}

// With three columns, a stored index of 5 lands in bucket 2 and -1 in bucket 0. A count of zero or
// less gives an empty list, which callers must expect.
QList<QList<BubbleCardView*>> BubbleBoard::columnBuckets(const QList<BubbleCardView*>& cards, int columns)
{
    QList<QList<BubbleCardView*>> buckets(std::max(columns, 0));
    if (buckets.isEmpty())
        return buckets;
    for (BubbleCardView* card : cards) {
        const qint64 column = std::max<qint64>(0, std::min<qint64>(card->columnIndex(), columns - 1));
        buckets[column].append(card);
    }
    return buckets;
}

int BubbleBoard::stackedHeight(const QList<BubbleCardView*>& cards, int width, int columns)
{
    const Geometry board = geometry(width, columns);
    const QList<QList<BubbleCardView*>> buckets = columnBuckets(cards, columns);
    if (buckets.isEmpty())
        return headerHeight;
    int tallest = 0;
    for (const QList<BubbleCardView*>& bucket : buckets) {
        int height = 0;
        for (BubbleCardView* card : bucket)
            height += card->heightForCardWidth(board.columnWidth);
        // Gaps lie between cards only: cards of 60 and 80 px make 148, and an empty column stays
        // at 0.
        height += std::max(int(bucket.size()) - 1, 0) * gap;
        tallest = std::max(tallest, height);
    }
    return tallest + headerHeight;
}

// Headers are reused and never removed here. Spare ones are hidden and lose their highlight, so
// m_headers can be longer than the column count.
void BubbleBoard::syncColumnHeaders(int count)
{
    while (m_headers.size() < count) {
        auto* header = new BubbleColumnHeaderView(&m_documentView);
        m_headers.append(header);
    }
    for (qsizetype index = 0; index < m_headers.size(); ++index) {
        BubbleColumnHeaderView* header = m_headers.at(index);
        const bool shown = index < count;
        header->setVisible(shown);
        if (!shown)
            header->setDropTarget(false);
    }
}

int BubbleBoard::layout(const QList<BubbleCardView*>& visibleCards, int width)
{
    const int columns = columnCount();
    const Geometry board = geometry(width, columns);
    // Must come before the loop, which takes one header per column from m_headers.
    syncColumnHeaders(columns);
    const QList<QList<BubbleCardView*>> buckets = columnBuckets(visibleCards, columns);
    int contentHeight = gap;
    for (int column = 0; column < buckets.size(); ++column) {
        const QList<BubbleCardView*>& bucket = buckets.at(column);
        BubbleColumnHeaderView* header = m_headers.at(column);
        header->configure(m_store.plugins().kanbanColumnName(column), int(bucket.size()));
        header->setGeometry(board.columnX(column), gap, board.columnWidth, headerHeight);
        int y = cardsTop;
        for (BubbleCardView* card : bucket) {
            const int height = card->heightForCardWidth(board.columnWidth);
            // The dragged card follows the pointer but keeps its place in the flow.
            if (!m_drag || m_drag->card != card)
                card->setGeometry(board.columnX(column), y, board.columnWidth, height);
            y += height + gap;
        }
        // The height includes a gap below the last card: one card of 60 px gives 34 + 60 + 8 =
        // 102.
        contentHeight = std::max(contentHeight, y);
    }
    if (m_drag && m_drag->card)
        m_drag->card->raise();
    return contentHeight;
}

// The point is in the document view's coordinates. The offset from the card's corner is kept so
// that the card does not jump to the pointer.
void BubbleBoard::beginDrag(BubbleCardView& card, QPoint point)
{
    m_drag = Drag {&card, QSize(point.x() - card.x(), point.y() - card.y()), int(card.columnIndex())};
    card.raise();
    card.setLifted(true);
    updateDrag(card, point);
}

void BubbleBoard::updateDrag(BubbleCardView& card, QPoint point)
{
    if (!m_drag || m_drag->card != &card)
        return;
    const int columns = columnCount();
    const Geometry board = geometry(m_documentView.width(), columns);
    // Sideways the card stays between the first and the last column; downwards it has no limit.
    const int x = std::min(std::max(point.x() - m_drag->grabOffset.width(), gap), board.step * (columns - 1) + gap);
    const int y = std::max(point.y() - m_drag->grabOffset.height(), gap);
    card.setGeometry(x, y, board.columnWidth, card.height());
    // The column under the card's horizontal centre.
    const int target
        = std::clamp(int(std::floor((board.columnWidth * 0.5 + x - gap) / double(board.step))), 0, columns - 1);
    m_drag->targetColumn = target;
    showDropTarget(target, board.columnWidth, board.step);
}

void BubbleBoard::showDropTarget(int column, int columnWidth, int step)
{
    m_dropIndicator->setGeometry(
        column * step + gap - 4, 4, columnWidth + 8, std::max(m_documentView.height() - 16, 52) + 8);
    m_dropIndicator->show();
    if (m_drag && m_drag->card)
        m_dropIndicator->stackUnder(m_drag->card);
    for (qsizetype index = 0; index < m_headers.size(); ++index) {
        // isHidden() tells spare headers apart even while the window itself is not on screen.
        if (!m_headers.at(index)->isHidden())
            m_headers.at(index)->setDropTarget(index == column);
    }
}

bool BubbleBoard::endDrag(BubbleCardView& card)
{
    if (!m_drag || m_drag->card != &card)
        return false;
    // Copied first, because finishDrag() resets m_drag.
    const int target = m_drag->targetColumn;
    finishDrag();
    if (target != card.columnIndex()) {
        m_store.setColumn(card.noteID(), target);
        // The store may change the done state along with the column, so the card reads both back
        // before its arrows are set. Nothing here puts the card in its place; layout() has to run
        // afterwards.
        card.syncFromStore();
        card.setBoardControls(columnCount());
    }
    return true;
}

void BubbleBoard::finishDrag()
{
    // The card is held by a QPointer, so one deleted during the drag is skipped.
    if (m_drag && m_drag->card)
        m_drag->card->setLifted(false);
    m_drag.reset();
    m_dropIndicator->hide();
    for (BubbleColumnHeaderView* header : std::as_const(m_headers))
        header->setDropTarget(false);
}
