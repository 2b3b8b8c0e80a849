/*
 * Declares a day chip that remembers the day it shows and its selection state. The chip does not
 * change its own selection; that comes in through configure.
 */
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

// One day of the week strip: weekday, day of the month and block count; a press picks it.
class DayWeekChip : public QWidget
{
    Q_OBJECT

public:
    explicit DayWeekChip(QWidget* parent = nullptr);

    // Carries no day, so the receiver reads it from day().
    std::function<void()> onClick;

    void configure(const QString& day, const QString& today, int count, bool selected);
    // Empty until the first configure call, so test it before dereferencing.
    const std::optional<QString>& day() const { return m_day; }
    bool isSelected() const { return m_selected; }
    QLabel* weekdayLabel() const { return m_weekdayLabel; }
    QLabel* numberLabel() const { return m_numberLabel; }
    QLabel* countLabel() const { return m_countLabel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<QString> m_day;
    // Created in the constructor as children of the chip, which therefore owns them.
    QLabel* m_weekdayLabel;
    QLabel* m_numberLabel;
    QLabel* m_countLabel;
    bool m_selected = false;
};
