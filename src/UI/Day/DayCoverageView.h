#pragma once

#include "UI/Day/DayCoverageWindow.h"

#include <QList>
#include <QWidget>

#include <optional>

// The coverage gutter beside the plan: hour ticks, one bar per timed row and the current minute.
class DayCoverageView : public QWidget
{
    Q_OBJECT

public:
    using Segment = DayCoverageWindow::Segment;

    explicit DayCoverageView(QWidget* parent = nullptr);

    QList<Segment> segments;
    std::optional<int> now;

    void setWindow(const QList<Segment>& covering);
    int windowStart() const { return m_window.start; }
    int windowEnd() const { return m_window.end; }
    // Hours between ticks: a quarter of the window, at least 2.
    int tickStep() const;
    // "06" or "6a"; hours past midnight wrap.
    static QString hourLabel(int hour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DayCoverageWindow m_window;
};
