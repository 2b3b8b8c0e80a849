#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSize>

#include <optional>

class BubbleCardView;
class BubbleColumnDropIndicator;
class BubbleColumnHeaderView;
class BubbleNotesStore;
class QWidget;

// The kanban layout of the notes list: one column per board column with its header, and the
// drag of a card from one column to another, lifted and over a highlighted target. Dropping
// into the last column marks the note done (the store's rule).
class BubbleBoard
{
public:
    static constexpr int gap = 8;
    static constexpr int headerHeight = 26;
    static constexpr int cardsTop = 34;

    struct Geometry
    {
        int columnWidth;
        int step;

        int columnX(int column) const { return step * column + gap; }
    };

    struct Drag
    {
        QPointer<BubbleCardView> card;
        QSize grabOffset;
        int targetColumn;
    };

    BubbleBoard(QWidget& documentView, BubbleNotesStore& store);
    ~BubbleBoard();

    static Geometry geometry(int width, int columns);
    // Splits the cards into `columns` lists, in order; a stored column beyond the board goes to
    // the last one, a negative one to the first.
    static QList<QList<BubbleCardView*>> columnBuckets(const QList<BubbleCardView*>& cards, int columns);
    // The board's height for the panel's preferred size: the tallest column plus its header.
    static int stackedHeight(const QList<BubbleCardView*>& cards, int width, int columns);

    // The store's board columns; below 2 counts as 1.
    int columnCount() const;
    // Places headers and cards for the document width; returns the content height.
    int layout(const QList<BubbleCardView*>& visibleCards, int width);
    void syncColumnHeaders(int count);
    const QList<BubbleColumnHeaderView*>& columnHeaders() const { return m_headers; }
    BubbleColumnDropIndicator& dropIndicator() const { return *m_dropIndicator; }
    const std::optional<Drag>& drag() const { return m_drag; }

    void beginDrag(BubbleCardView& card, QPoint point);
    void updateDrag(BubbleCardView& card, QPoint point);
    // Stores the card's new column when it changed; false when `card` is not the dragged one.
    bool endDrag(BubbleCardView& card);
    void finishDrag();
    void showDropTarget(int column, int columnWidth, int step);

private:
    QWidget& m_documentView;
    BubbleNotesStore& m_store;
    QList<BubbleColumnHeaderView*> m_headers;
    BubbleColumnDropIndicator* m_dropIndicator = nullptr;
    std::optional<Drag> m_drag;
};
