/*
 * Holds a day's plan as a DayPlanDraft and the child widgets that show it. An owner sets the
 * public fields, opens a day with present() and hears back through the callbacks. Row contents
 * live in m_draft while m_rowViews holds the widgets for them, so a change to one has to be
 * carried over to the other.
 */
#pragma once

#include "Engine/Day/BlockPhrase.h"
#include "Engine/Day/Routine.h"
#include "Engine/Day/TimeBlock.h"
#include "UI/Day/DayPlanDraft.h"
#include "UI/Day/DayPlanRow.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

// Names are enough here because the header uses these types only through pointers.
class DayButton;
class DayCoverageView;
class DayDivider;
class DayMicButton;
class DayPlanRowView;
class PanelFocusCoordinator;
class QLabel;
class QScrollArea;

// The plan-the-day sheet over the Day tab: the day's blocks as editable rows with routines,
// a copy of today and dictated rows, a live summary and a coverage gutter. Save hands the rows
// back; the sheet stores nothing itself.
class DayPlanOverlayView : public QWidget
{
    Q_OBJECT

public:
    using Row = DayPlanRow;

    explicit DayPlanOverlayView(QWidget* parent = nullptr);

    // A plain field: assigning it changes no chip by itself, which is why rebuildRoutineChips() is
    // a separate call.
    QList<Routine> routines;
    PanelFocusCoordinator* focusCoordinator = nullptr;
    // The callbacks start empty, and calling an empty std::function throws std::bad_function_call,
    // so test one before calling it.
    std::function<void()> onCancel;
    std::function<void(const QList<Row>&)> onSave;
    std::function<QList<TimeBlock>()> onCopyToday;
    std::function<void()> onRequestVoice;

    // nowMinute is optional because 0 is itself a valid minute and could not also stand for "no
    // current minute".
    void present(const QString& day, const QString& label, const QList<TimeBlock>& blocks, bool canCopyToday,
        int dayStartHour, std::optional<int> nowMinute);
    void appendSpokenRows(const QList<BlockPhrase::Draft>& drafts);
    void setVoiceListening(bool listening);
    void rebuildRoutineChips();
    // Static, so it judges the rows passed in and cannot read the sheet's draft.
    static QSet<QUuid> overlaps(const QList<Row>& rows, int dayStartHour);

    void addBlock();
    void copyToday();
    void save();

    const QString& day() const { return m_day; }
    // A reference into the live draft; copy the list to keep it across an edit.
    const QList<Row>& rows() const { return m_draft.rows(); }
    const DayPlanDraft& draft() const { return m_draft; }
    const QList<DayPlanRowView*>& rowViews() const { return m_rowViews; }
    const QList<DayButton*>& routineChips() const { return m_routineChips; }
    DayMicButton* micButton() const { return m_micButton; }
    DayButton* copyTodayButton() const { return m_copyTodayButton; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* metaLabel() const { return m_metaLabel; }
    QLabel* emptyLabel() const { return m_emptyLabel; }
    DayCoverageView* coverageView() const { return m_coverageView; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuild();
    void refreshRows();
    void refreshDerived();
    void syncCopyButton();
    void appendRow(const Row& row);
    // Takes an id, which is also how DayPlanRowView reports its edits.
    void normalize(const QUuid& id);
    void layoutRows(int width);
    void scrollToBottom();

    QLabel* m_titleLabel;
    QLabel* m_metaLabel;
    DayMicButton* m_micButton;
    DayButton* m_cancelButton;
    DayButton* m_saveButton;
    DayDivider* m_headerDivider;
    QWidget* m_rowsList;
    QScrollArea* m_rowsScroll;
    QList<DayPlanRowView*> m_rowViews;
    QLabel* m_emptyLabel;
    DayButton* m_addRowButton;
    DayDivider* m_routinesDivider;
    QLabel* m_routinesLabel;
    DayButton* m_copyTodayButton;
    QList<DayButton*> m_routineChips;
    DayDivider* m_gutterDivider;
    QLabel* m_gutterLabel;
    DayCoverageView* m_coverageView;
    QLabel* m_gutterKey;
    QString m_day;
    DayPlanDraft m_draft;
};
