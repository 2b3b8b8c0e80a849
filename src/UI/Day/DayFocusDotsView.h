#pragma once

#include <QWidget>

// The focus tracker's bar: one segment per planned session, done ones in the accent and the
// running one bright.
class DayFocusDotsView : public QWidget
{
    Q_OBJECT

public:
    explicit DayFocusDotsView(QWidget* parent = nullptr);

    int planned = 0;
    int done = 0;
    // −1 for none.
    int running = -1;

protected:
    void paintEvent(QPaintEvent* event) override;
};
