#pragma once

#include <QWidget>

// The one-point hairline between panes; its owner gives it its frame.
class DayDivider : public QWidget
{
    Q_OBJECT

public:
    explicit DayDivider(bool vertical, QWidget* parent = nullptr);

    bool isVertical() const { return m_vertical; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_vertical;
};
