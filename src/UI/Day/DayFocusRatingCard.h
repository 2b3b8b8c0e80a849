#pragma once

#include "UI/Kit/DayCard.h"

#include <QList>

#include <functional>

class DayRatingDot;
class QLabel;

// How the day's focus felt, from 1 to 5.
class DayFocusRatingCard : public DayCard
{
    Q_OBJECT

public:
    explicit DayFocusRatingCard(QWidget* parent = nullptr);

    std::function<void(int)> onPick;

    // Fills the dots below `focus` and writes the value.
    void showRating(int focus);
    const QList<DayRatingDot*>& dots() const { return m_dots; }
    QLabel* valueLabel() const { return m_valueLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_titleLabel;
    QLabel* m_valueLabel;
    QList<DayRatingDot*> m_dots;
};
