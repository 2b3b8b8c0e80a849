#pragma once

#include "Engine/Day/DaySnapshot.h"
#include "Engine/DayVoiceTarget.h"
#include "Platform/Foundation/WorkItem.h"
#include "UI/Day/DayAction.h"
#include "UI/Day/DayBlockEditorView.h"
#include "UI/Day/DayPlanOverlayView.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class Clock;
class DailyGoalsStore;
class DayBlocksRailView;
class DayDivider;
class DayHabitsStripView;
class DayHeaderStrip;
class DayHeroCard;
class DayJournalView;
class DaySegmented;
class DayStore;
class DayWeekStrip;
class MainQueue;
class PanelFocusCoordinator;
class StoreProblemNotice;

// The Day tab of the notes panel: one selected day of the planner, kept filled from the day and
// goals stores, with a once-a-second clock while it can be seen. Every user action of its
// sub-views is carried out here. Main thread only.
class BubbleDayView : public QWidget
{
    Q_OBJECT

public:
    using Action = DayAction;
    enum class Pane { blocks, journal };

    struct QuickAdd
    {
        int start = 0;
        int duration = 30;
        QString title;

        bool operator==(const QuickAdd&) const = default;
    };

    // The stores, the clock and the queue outlive the view.
    BubbleDayView(
        DayStore& store, DailyGoalsStore& goalsStore, Clock& clock, MainQueue& mainQueue, QWidget* parent = nullptr);
    ~BubbleDayView() override;

    // Not owned; set by the panel, then handed on with propagateFocusCoordinator().
    PanelFocusCoordinator* focusCoordinator = nullptr;
    std::function<void()> onRequestSettings;
    std::function<void(DayVoiceTarget)> onRequestVoice;

    void reload();
    void propagateFocusCoordinator();
    void setVoiceListening(std::optional<DayVoiceTarget> target);
    void deliverVoiceTranscript(const QString& text, DayVoiceTarget target);

    void perform(const DayAction& action);
    static std::optional<QuickAdd> parseQuickAdd(const QString& line);
    void carryIntoTomorrow(const QString& line);
    void savePlan(const QList<DayPlanOverlayView::Row>& rows);
    void saveBlockEdit(const DayBlockEditorView::Result& result);
    void openPlanner();
    void openBlockEditor(const QUuid& id);
    void selectDay(const QString& day);

    // The key of now minus the day start hour; never cached.
    QString logicalToday() const;
    DaySnapshot currentSnapshot() const;
    QStringList weekKeys() const;
    QString signature(const DaySnapshot& snapshot) const;
    std::optional<TimeBlock> interstitialBlock(const DaySnapshot& snapshot) const;

    // While set, the panel's controller does not reload the view on store changes.
    bool isApplyingLocalChange() const { return m_isApplyingLocalChange; }
    const QString& selectedDay() const { return m_selectedDay; }
    bool daySelectedByUser() const { return m_daySelectedByUser; }
    Pane pane() const { return m_pane; }
    bool isPlanning() const { return m_planning; }
    bool isTicking() const { return m_tickTimer.isValid() && !m_tickTimer.isCancelled(); }
    int reloadCount() const { return m_reloadCount; }

    DayHeaderStrip* headerStrip() const { return m_headerStrip; }
    DayWeekStrip* weekStrip() const { return m_weekStrip; }
    DayHeroCard* heroCard() const { return m_heroCard; }
    DaySegmented* paneSwitch() const { return m_paneSwitch; }
    DayBlocksRailView* railView() const { return m_railView; }
    DayDivider* dividerView() const { return m_dividerView; }
    DayJournalView* journalView() const { return m_journalView; }
    DayHabitsStripView* habitsView() const { return m_habitsView; }
    DayPlanOverlayView* planOverlay() const { return m_planOverlay; }
    DayBlockEditorView* blockEditor() const { return m_blockEditor; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void configure();
    void layoutSubviews();
    void selectPane(int index);
    void tick();
    void scheduleTick();
    void updateTimer();
    bool canBeSeen() const;
    void noteActiveBlock(const DaySnapshot& snapshot);
    // Carries out one action; returns whether the view reloads after it.
    bool apply(const DayAction& action, const DaySnapshot& snapshot);
    // "today", "yesterday", else the day's label.
    QString dayWord(const QString& day) const;
    int focusLength() const;
    int breakLength() const;
    static int clockMinute(const DaySnapshot& snapshot);
    void closeBlockEditor();

    DayStore& m_data;
    DailyGoalsStore& m_goalsStore;
    Clock& m_clock;
    MainQueue& m_mainQueue;
    DayHeaderStrip* m_headerStrip;
    DayWeekStrip* m_weekStrip;
    DayHeroCard* m_heroCard;
    DaySegmented* m_paneSwitch = nullptr;
    DayBlocksRailView* m_railView;
    DayDivider* m_dividerView;
    DayJournalView* m_journalView;
    DayHabitsStripView* m_habitsView;
    DayPlanOverlayView* m_planOverlay;
    DayBlockEditorView* m_blockEditor;
    // Either store's unreadable file or failed save, under the week strip while there is one.
    StoreProblemNotice* m_problemNotice;
    QString m_selectedDay;
    bool m_daySelectedByUser = false;
    Pane m_pane = Pane::blocks;
    bool m_planning = false;
    WorkItem m_tickTimer;
    QPointer<QWidget> m_observedWindow;
    QString m_railSignature;
    std::optional<QSet<QUuid>> m_lastActiveBlockIDs;
    bool m_isApplyingLocalChange = false;
    int m_reloadCount = 0;
};
