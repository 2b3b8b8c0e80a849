#pragma once

#include <QWidget>

class QLabel;

// The top line of the Day tab: the day's name, its date and block count, and the clock.
class DayHeaderStrip : public QWidget
{
    Q_OBJECT

public:
    explicit DayHeaderStrip(QWidget* parent = nullptr);

    void configure(const QString& day, const QString& today, int blocks);
    // The Day tab sets the clock at every reload and tick.
    void setClock(const QString& text);

    QLabel* dayLabel() const { return m_dayLabel; }
    QLabel* detailLabel() const { return m_detailLabel; }
    QLabel* clockLabel() const { return m_clockLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_dayLabel;
    QLabel* m_detailLabel;
    QLabel* m_clockLabel;
};
