#pragma once

#include <QWidget>

// The outline over the board column a dragged card would land in.
class BubbleColumnDropIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit BubbleColumnDropIndicator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
