#pragma once

#include <QWidget>

// A miniature of the notes window in one of its layouts: the plain list, or a grid of cards
// with a number of notes per row.
class PluginPreview : public QWidget
{
    Q_OBJECT

public:
    // Zero columns is the plain list.
    explicit PluginPreview(int columns, QWidget* parent = nullptr);

    int columns() const { return m_columns; }
    void setColumns(int columns);
    static QString description(int columns);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_columns;
};
