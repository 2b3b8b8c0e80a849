#pragma once

#include <QStringList>
#include <QWidget>

class QPainter;

// A small picture of the notes window in one of its layouts, drawn from rounded bars in its own
// dark palette whatever the system appearance. It shows no real notes and takes no input.
class NotesShelfPreview : public QWidget
{
    Q_OBJECT

public:
    struct Kind
    {
        enum class Type { cards, board, rows, day };

        Type type = Type::rows;
        // Notes per row of the grid.
        int columns = 0;
        // The board's column titles, in order.
        QStringList titles;

        static Kind cards(int columns) { return {Type::cards, columns, {}}; }
        static Kind board(const QStringList& titles) { return {Type::board, 0, titles}; }
        static Kind rows() { return {Type::rows, 0, {}}; }
        static Kind day() { return {Type::day, 0, {}}; }

        bool operator==(const Kind& other) const;
    };

    static constexpr int cardWidth = 176;
    static constexpr int cardHeight = 118;

    explicit NotesShelfPreview(const Kind& kind, QWidget* parent = nullptr);

    const Kind& kind() const { return m_kind; }
    void setKind(const Kind& kind);
    static QString accessibilityDescription(const Kind& kind);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintTitleBar(QPainter& painter) const;
    void paintRows(QPainter& painter, const QRectF& body) const;
    void paintCards(QPainter& painter, const QRectF& body) const;
    void paintBoard(QPainter& painter, const QRectF& body) const;
    void paintDay(QPainter& painter, const QRectF& body) const;

    Kind m_kind;
};
