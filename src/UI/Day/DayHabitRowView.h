#pragma once

#include "Engine/Day/DayHabitRow.h"
#include "UI/Day/DayAction.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DayHabitCellsView;
class QLabel;
class QMenu;

// One habit: its name, its day cells and its streak; a click on the last cell logs it.
class DayHabitRowView : public QWidget
{
    Q_OBJECT

public:
    explicit DayHabitRowView(QWidget* parent = nullptr);

    std::function<void(const DayAction&)> onAction;

    void configure(const DayHabitRow& row, const QString& dayLabel);
    // A press at `point`; Alt logs one less.
    void press(const QPointF& point, Qt::KeyboardModifiers modifiers);
    std::unique_ptr<QMenu> contextMenu();

    const std::optional<QUuid>& habitID() const { return m_habitID; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* streakLabel() const { return m_streakLabel; }
    DayHabitCellsView* cellsView() const { return m_cellsView; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QLabel* m_nameLabel;
    DayHabitCellsView* m_cellsView;
    QLabel* m_streakLabel;
    std::optional<QUuid> m_habitID;
};
