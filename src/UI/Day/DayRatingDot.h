#pragma once

#include <QWidget>

#include <functional>

// One of the focus rating's five dots.
class DayRatingDot : public QWidget
{
    Q_OBJECT

public:
    explicit DayRatingDot(QWidget* parent = nullptr);

    bool filled = false;
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
