#pragma once

#include "Engine/Day/DaySnapshot.h"

#include <QWidget>

// A block's state dot and the thread that runs down from it; never takes the mouse.
class DayBlockDot : public QWidget
{
    Q_OBJECT

public:
    explicit DayBlockDot(QWidget* parent = nullptr);

    DaySnapshot::BlockState state() const { return m_state; }
    void setState(DaySnapshot::BlockState state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DaySnapshot::BlockState m_state = DaySnapshot::BlockState::upcoming;
};
