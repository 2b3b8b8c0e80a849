#pragma once

#include <QWidget>

#include <functional>

// The bottom-right corner grip: reports the pointer in its parent's coordinates while it is
// dragged, and the end of the drag.
class BubbleResizeGrip : public QWidget
{
    Q_OBJECT

public:
    explicit BubbleResizeGrip(QWidget* parent = nullptr);

    std::function<void(QPoint)> onResize;
    std::function<void()> onResizeEnded;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void report(QMouseEvent* event);
};
