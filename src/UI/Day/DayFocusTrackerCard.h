#pragma once

#include "Engine/Day/DaySnapshot.h"
#include "UI/Kit/DayCard.h"

class DayFocusDotsView;
class QLabel;

// Today's focus sessions: how many the focus blocks hold, how many are done, and the phase of
// the running focus block with its countdown.
class DayFocusTrackerCard : public DayCard
{
    Q_OBJECT

public:
    explicit DayFocusTrackerCard(QWidget* parent = nullptr);

    void configure(const DaySnapshot& snapshot, int focusLength, int breakLength);

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* countLabel() const { return m_countLabel; }
    QLabel* phaseLabel() const { return m_phaseLabel; }
    QLabel* countdownLabel() const { return m_countdownLabel; }
    DayFocusDotsView* dotsView() const { return m_dotsView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_titleLabel;
    QLabel* m_countLabel;
    DayFocusDotsView* m_dotsView;
    QLabel* m_phaseLabel;
    QLabel* m_countdownLabel;
};
