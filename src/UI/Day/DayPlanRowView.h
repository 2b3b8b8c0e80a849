#pragma once

#include "UI/Day/DayPlanRow.h"
#include "UI/Kit/DayCard.h"

#include <QUuid>

#include <functional>
#include <optional>

class BubbleActionButton;
class DayButton;
class DayRowFlag;
class DayTextField;
class PanelFocusCoordinator;
class QLabel;

// One editable line of the plan; reports every edit by the id of the row it shows.
class DayPlanRowView : public DayCard
{
    Q_OBJECT

public:
    explicit DayPlanRowView(QWidget* parent = nullptr);

    std::function<void(const QUuid&, const QString&)> onTimeChange;
    std::function<void(const QUuid&, const QString&)> onTitleChange;
    std::function<void(const QUuid&, const QString&)> onDurationChange;
    std::function<void(const QUuid&)> onToggleFocus;
    std::function<void(const QUuid&)> onRemove;
    std::function<void(const QUuid&)> onNormalize;

    // A field being typed in keeps its text while the view goes on showing the same row; a view
    // handed another row ends that editing first, so the typing cannot land in the wrong row.
    void configure(const DayPlanRow& row, bool overlapping);
    void setNote(const DayPlanRow& row, bool overlapping);
    void applyTidiedText(const DayPlanRow& row);
    void setFocusCoordinator(PanelFocusCoordinator* coordinator);

    const std::optional<QUuid>& rowID() const { return m_rowID; }
    DayTextField* timeField() const { return m_timeField; }
    DayTextField* titleField() const { return m_titleField; }
    DayTextField* durationField() const { return m_durationField; }
    DayButton* focusButton() const { return m_focusButton; }
    QLabel* noteLabel() const { return m_noteLabel; }
    DayRowFlag* speechFlag() const { return m_speechFlag; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void report(const std::function<void(const QUuid&)>& callback) const;

    DayTextField* m_timeField;
    DayTextField* m_titleField;
    DayTextField* m_durationField;
    QLabel* m_unitLabel;
    DayButton* m_focusButton;
    QLabel* m_noteLabel;
    BubbleActionButton* m_removeButton;
    DayRowFlag* m_speechFlag;
    std::optional<QUuid> m_rowID;
    // Set while the view changes rows, so that the editing it ends reports nothing.
    bool m_switchingRows = false;
};
