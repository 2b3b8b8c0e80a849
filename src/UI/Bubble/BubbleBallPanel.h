#pragma once

#include <QWidget>

class BubbleBallView;
class BubbleNotesStore;
class Clock;
class DailyGoalsStore;
class DayStore;
class QTimer;

// The 38 px window of the put-away shelf. It floats above other windows, never takes the
// keyboard and is never activated by showing it.
class BubbleBallPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int side = 38;

    BubbleBallPanel(BubbleNotesStore& store, DailyGoalsStore& goalsStore, DayStore& dayStore, Clock& clock);
    ~BubbleBallPanel() override;

    BubbleBallView& ball() const { return *m_ball; }
    bool isBadgeTimerRunning() const { return m_badgeTimer != nullptr; }

    // Starts or stops the 20 s badge timer for the current state and applies the badge now.
    void refreshBadge();
    void applyBadge();

Q_SIGNALS:
    void moved();

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    bool badgeApplies() const;

    BubbleNotesStore& m_store;
    DailyGoalsStore& m_goalsStore;
    DayStore& m_dayStore;
    Clock& m_clock;
    BubbleBallView* m_ball = nullptr;
    QTimer* m_badgeTimer = nullptr;
};
