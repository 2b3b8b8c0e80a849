#pragma once

#include "Engine/Day/DayHabitRow.h"
#include "UI/Day/DayAction.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class DayButton;
class DayDivider;
class DayHabitRowView;
class QLabel;

// The habits along the bottom of the Day tab, or one summary line when the tab is short, with
// the check-in prompt for an earlier day left unlogged.
class DayHabitsStripView : public QWidget
{
    Q_OBJECT

public:
    struct CheckIn
    {
        QString day;
        QString label;
    };

    explicit DayHabitsStripView(QWidget* parent = nullptr);

    std::function<void(const DayAction&)> onAction;

    void configure(const QList<DayHabitRow>& rows, const QString& dayLabel, const std::optional<CheckIn>& checkIn);
    int preferredHeight() const;
    bool isCollapsed() const { return m_collapsed; }
    // Applies the visibility rules when the value changes.
    void setCollapsed(bool collapsed);
    bool expandedByUser() const { return m_expandedByUser; }

    const QList<DayHabitRowView*>& rows() const { return m_rows; }
    QLabel* headerLabel() const { return m_headerLabel; }
    QLabel* summaryLabel() const { return m_summaryLabel; }
    QLabel* checkInLabel() const { return m_checkInLabel; }
    DayButton* checkInOpen() const { return m_checkInOpen; }
    DayButton* checkInSkip() const { return m_checkInSkip; }

Q_SIGNALS:
    // The user opened the collapsed strip; its owner lays it out at its new height.
    void expandedByClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void syncRows(qsizetype count);
    void applyVisibility();
    void send(const DayAction& action) const;

    DayDivider* m_divider;
    QLabel* m_headerLabel;
    QLabel* m_summaryLabel;
    QList<DayHabitRowView*> m_rows;
    bool m_collapsed = false;
    bool m_expandedByUser = false;
    QLabel* m_checkInLabel;
    DayButton* m_checkInOpen;
    DayButton* m_checkInSkip;
    std::optional<QString> m_checkInDay;
};
