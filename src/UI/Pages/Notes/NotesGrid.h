#pragma once

#include <QList>
#include <QWidget>

// The cards of one day in adaptive columns: as many columns of at least 230 pt as fit with
// 22 pt between them (at least one), all as wide, never wider than 320 pt; each card at the top
// of its row, rows 26 pt apart, the columns at the leading edge.
class NotesGrid : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minimumColumnWidth = 230;
    static constexpr int maximumColumnWidth = 320;
    static constexpr int columnSpacing = 22;
    static constexpr int rowSpacing = 26;

    struct Columns
    {
        int count = 1;
        int width = 0;
    };
    static Columns columnsFor(int width);

    explicit NotesGrid(QWidget* parent = nullptr);

    // The grid shows these cards in this order and becomes their parent.
    void setCards(const QList<QWidget*>& cards);
    const QList<QWidget*>& cards() const { return m_cards; }
    int columnCount() const { return m_columns; }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    // Places the cards for `width` when `apply`; returns the height they take.
    int arrange(int width, bool apply) const;

    QList<QWidget*> m_cards;
    int m_columns = 0;
};
