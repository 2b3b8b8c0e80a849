#pragma once

#include "Engine/Day/DayHabitRow.h"

#include <QList>
#include <QWidget>

// A habit's fourteen day cells, oldest first; clicks go to the row beneath.
class DayHabitCellsView : public QWidget
{
    Q_OBJECT

public:
    explicit DayHabitCellsView(QWidget* parent = nullptr);

    const QList<DayHabitRow::Cell>& cells() const { return m_cells; }
    void setCells(const QList<DayHabitRow::Cell>& cells);
    // The fill of cell `index`; transparent for an outlined one.
    QColor fill(qsizetype index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<DayHabitRow::Cell> m_cells;
};
