#pragma once

#include <QWidget>

class DayPulseDot;
class QLabel;

// The "now" rule between the blocks that have started and those that have not.
class DayNowLineView : public QWidget
{
    Q_OBJECT

public:
    explicit DayNowLineView(QWidget* parent = nullptr);

    void setTime(const QString& text);
    QLabel* timeLabel() const { return m_timeLabel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DayPulseDot* m_dot;
    QLabel* m_timeLabel;
};
