/*
 * Declares a row that keeps its own copy of the block, so its menu and ticks work without holding
 * on to a snapshot. configure must come first; tick then needs only a newer snapshot. Results
 * leave through onAction, and the owner reads showsRunningCard to choose between the two heights.
 */
#pragma once

#include "Engine/Day/DaySnapshot.h"
#include "UI/Day/DayAction.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DayBlockDot;
class DayCard;
class QLabel;
class QMenu;

// One block of the rail: a click on the name ticks it off, a double-click on the time edits it,
// a right-click offers its actions.
class DayBlockRow : public QWidget
{
    Q_OBJECT

public:
    // The rail gives rows these heights. The running card spans y 26 to 72, so 78 leaves 6 pixels
    // below it; change the card's geometry and this value together.
    static constexpr int restingHeight = 28;
    static constexpr int runningHeight = 78;

    explicit DayBlockRow(QWidget* parent = nullptr);

    // May stay empty; send tests it before calling.
    std::function<void(const DayAction&)> onAction;

    void configure(const TimeBlock& block, DaySnapshot::BlockState state, const DaySnapshot& snapshot);
    // Does nothing unless the last configure was for a running block.
    void tick(const DaySnapshot& snapshot);
    // The block's menu; with Alt held "+10 min" leaves the later blocks where they are.
    std::unique_ptr<QMenu> contextMenu(Qt::KeyboardModifiers modifiers) const;

    bool showsRunningCard() const { return m_showsRunningCard; }
    const std::optional<QUuid>& blockID() const { return m_blockID; }
    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* durationLabel() const { return m_durationLabel; }
    QLabel* runningLabel() const { return m_runningLabel; }
    QLabel* runningCountdown() const { return m_runningCountdown; }
    DayBlockDot* dotView() const { return m_dotView; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    static bool inTitleArea(const QPointF& point);
    void press(const QPointF& point, int clicks);
    void send(const DayAction& action) const;

    QLabel* m_timeLabel;
    DayBlockDot* m_dotView;
    QLabel* m_titleLabel;
    QLabel* m_durationLabel;
    DayCard* m_runningCard;
    QLabel* m_runningLabel;
    QLabel* m_runningCountdown;
    // Kept apart from the card's isVisible, which is false whenever a parent is hidden and would
    // give the wrong row height.
    bool m_showsRunningCard = false;
    std::optional<QUuid> m_blockID;
    std::optional<TimeBlock> m_block;
    bool m_hovering = false;
};
