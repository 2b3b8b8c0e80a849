#pragma once

#include "UI/Day/DayAction.h"

#include <QWidget>

#include <functional>

class DayButton;
class QLabel;

// What the rail shows for a day without blocks: a prompt and the way to plan it.
class DayRailEmptyView : public QWidget
{
    Q_OBJECT

public:
    explicit DayRailEmptyView(QWidget* parent = nullptr);

    std::function<void(const DayAction&)> onAction;

    void configure(const QString& dayLabel, bool canCopyToday, bool isPast);
    // The height it needs at `width`.
    int preferredHeight(int width) const;

    QLabel* message() const { return m_message; }
    DayButton* planButton() const { return m_planButton; }
    DayButton* copyButton() const { return m_copyButton; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_glyph;
    QLabel* m_message;
    DayButton* m_planButton;
    DayButton* m_copyButton;
};
